#pragma once

#include "CardModes/OperativeCardMain.h"

namespace ZeroradaRudazazUdozar {

// The mode "info" on a chip card: identifies the inserted card and returns
// what the page needs to know about card, reader and user keys, without a
// PIN and without signing.
class InfoCardMain : public OperativeCardMain {
public:
    InfoCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                 SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                 SecurityApi::HeapObjectPtr<Logger> logger);
    ~InfoCardMain() override;

    void startMode() override;
    void finishMode() override {}

    void collectCardInfo();

private:
    Optional<Msg> pageMessage_;
};

} // namespace ZeroradaRudazazUdozar
