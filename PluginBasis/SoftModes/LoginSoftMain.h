#pragma once

#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "SoftModes/OperativeSoftMain.h"

namespace ZeroradaRudazazUdozar {

// Mode "login" on a key file: opens the file as the sign mode does and signs
// the login text with the authentication key. No bank data are touched.
class LoginSoftMain : public OperativeSoftMain {
public:
    LoginSoftMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                  SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                  SecurityApi::HeapObjectPtr<Logger> logger);
    ~LoginSoftMain() override;

    void startMode() override;
    void finishMode() override {}

    void askPassword();
    void openKeyFile();
    void signLogin();
    void finishLogin();

private:
    Optional<Msg> transactionDescription_;
};

} // namespace ZeroradaRudazazUdozar
