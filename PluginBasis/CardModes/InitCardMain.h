#pragma once

#include "CardMain/CardMain.h"
#include "Dialog/Msg.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The init-card plug-in type: sets up a chip card for one bank access from
// the page's bank data and bank keys, whatever the mode. No bank signature,
// no INI letter: the page's bank keys are written as they are.
class InitCardMain : public CardMain {
public:
    InitCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                 SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                 SecurityApi::HeapObjectPtr<Logger> logger);
    ~InitCardMain() override;

    void start() override;
    void finish() override;

    void checkParameters();
    void askCardPin();
    void readCardData();
    void setUpCard();

private:
    using InitStep = void (InitCardMain::*)();

    GuiButtonCallbackPtr step(InitStep member);
    // CardInitCard or CardInitCardInProgress with the bank information.
    Msg pageMessage(int32_t messageId);
};

} // namespace ZeroradaRudazazUdozar
