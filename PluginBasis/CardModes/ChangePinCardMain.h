#pragma once

#include "CardModes/OperativeCardMain.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// The mode "changepin" on a chip card: the user changes the card PIN or,
// with "ChangeSignaturePin", the signature PIN. The card main's dialogs take
// the PINs; this mode chooses the PIN and its label, checks that the card
// allows the change and sends an initial PIN of a BDB card through the
// transport-PIN change first.
class ChangePinCardMain : public OperativeCardMain {
public:
    ChangePinCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                      SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                      SecurityApi::HeapObjectPtr<Logger> logger);
    ~ChangePinCardMain() override;

    void startMode() override;
    void finishMode() override {}

    void checkPinChangeSupport();
    void changePin();
    void afterTransportPinChange();
    void finishPinChange();

    const std::string& getPinLabel() const noexcept { return pinLabel_; }

private:
    GuiButtonCallbackPtr makeModeStep(void (ChangePinCardMain::*step)());
    MsgParams labelParams() const { return MsgParams().pinLabel(pinLabel_); }

    Optional<Msg> pageMessage_;
    std::string pinLabel_;
};

} // namespace ZeroradaRudazazUdozar
