#pragma once

#include "Common/Values/ByteArray.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "SoftModes/OperativeSoftMain.h"

namespace ZeroradaRudazazUdozar {

// Mode "changepin" on a key file: the user picks the file and types the old
// password, the new one and the new one again; only then is the file opened
// with the old password and protected with the new one, so no page before
// the last touches the file.
class ChangePinSoftMain : public OperativeSoftMain {
public:
    ChangePinSoftMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                      SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                      SecurityApi::HeapObjectPtr<Logger> logger);
    ~ChangePinSoftMain() override;

    void startMode() override;
    void finishMode() override {}

    // The steps, in the order of a run.
    void askForOldPassword();
    void onOldPassword();
    void onNewPassword();
    void onRepeatedPassword();
    void changePassword();
    void finishChange();

private:
    void showStepPage(int32_t messageId, int step, const InputField& field, ButtonType button,
                      void (ChangePinSoftMain::*next)());

    Optional<Msg> progressMessage_;
    SecurityApi::ByteArray newPassword_;
};

} // namespace ZeroradaRudazazUdozar
