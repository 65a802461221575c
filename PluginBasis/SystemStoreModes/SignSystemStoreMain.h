#pragma once

#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "SystemStoreModes/SystemStoreMain.h"

namespace ZeroradaRudazazUdozar {

// Mode "sign" with a certificate of the user's store: the transaction
// description with a Sign button, the certificate, the bank's signature
// over the parameters, then the page's hash values or templates signed with
// the certificate's key.
class SignSystemStoreMain final : public SystemStoreMain {
public:
    SignSystemStoreMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                        SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                        SecurityApi::HeapObjectPtr<Logger> logger);
    ~SignSystemStoreMain() override;

    void verifyBankSignatureStep();
    void signStep();

protected:
    void startMode(const ModeCheckOptions& capabilities) override;
    void finishMode() override {}

private:
    Optional<Msg> modeMessage_;
};

} // namespace ZeroradaRudazazUdozar
