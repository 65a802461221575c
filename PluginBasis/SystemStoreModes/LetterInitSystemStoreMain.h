#pragma once

#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "SystemStoreModes/SystemStoreMain.h"

namespace ZeroradaRudazazUdozar {

// Mode "init" with a certificate of the user's store: a short description
// with a Next button, the certificate, the bank's signature over the
// initialisation parameters checked in software, then the user's public
// keys, the timestamp and the security method for the page.
class LetterInitSystemStoreMain final : public SystemStoreMain {
public:
    LetterInitSystemStoreMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                              SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                              SecurityApi::HeapObjectPtr<Logger> logger);
    ~LetterInitSystemStoreMain() override;

    void verifyInitSignatureStep();
    void finishInitStep();

protected:
    void startMode(const ModeCheckOptions& capabilities) override;
    void finishMode() override {}

private:
    Optional<Msg> modeMessage_;
};

} // namespace ZeroradaRudazazUdozar
