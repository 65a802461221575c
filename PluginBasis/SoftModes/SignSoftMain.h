#pragma once

#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "SoftModes/OperativeSoftMain.h"

namespace ZeroradaRudazazUdozar {

// Mode "sign" (also an empty mode) on a key file: opens the file with the
// typed password, brings the bank data on it up to date, checks the bank's
// signature over the parameters and signs the page's hash values or
// templates with the authentication or the digital-signature key.
class SignSoftMain : public OperativeSoftMain {
public:
    SignSoftMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                 SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                 SecurityApi::HeapObjectPtr<Logger> logger);
    ~SignSoftMain() override;

    void startMode() override;
    void finishMode() override {}

    // The steps, in the order of a run.
    void askPassword();
    void openKeyFile();
    void checkBankData();
    void changeUserId();
    void prepareSigning();
    void signWithAuthenticationKey();
    void signWithDigitalSignatureKey();

private:
    void showUserIdPage(int32_t messageId);
    void sign(bool digital);

    Optional<Msg> transactionDescription_;
};

} // namespace ZeroradaRudazazUdozar
