#pragma once

#include "ModeSteps/UploadGenericMain.h"
#include "SystemStoreModes/SystemStoreMain.h"

namespace ZeroradaRudazazUdozar {

// Mode "upload" with a certificate of the user's store: after the confirmed
// summary the certificate named by "UserSignKeyCertSha1Digest", the bank's
// signature over the parameters, then the payment file signed with the
// certificate's key. The store keeps no bank keys or account data, so
// nothing of them changes and no user keys are activated or sent, whatever
// the parameters ask.
//
// From the certificate step on, a Retry repeats that step only.
class UploadSystemStoreMain final : public UploadGenericMain<SystemStoreMain> {
public:
    UploadSystemStoreMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                          SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                          SecurityApi::HeapObjectPtr<Logger> logger);
    ~UploadSystemStoreMain() override;

    void findCertificateStep();
    void signAuthentication();

protected:
    void startMode(const ModeCheckOptions& capabilities) override;
    void finishMode() override {}
};

} // namespace ZeroradaRudazazUdozar
