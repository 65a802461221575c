#pragma once

#include "CardModes/OperativeCardMain.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The mode "login" on a chip card: the card's authentication key signs the
// page's login data. A shorter road than signing: no bank keys, no bank
// signature, no account data, no user-id change, no key activation and
// never the digital-signature key.
class LoginCardMain : public OperativeCardMain {
public:
    LoginCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                  SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                  SecurityApi::HeapObjectPtr<Logger> logger);
    ~LoginCardMain() override;

    void startMode() override;
    void finishMode() override {}
    SecurityApi::HeapObjectPtr<SigningInterface> getSigningAdapter() override;

    void checkCardCapabilities();
    void onCardPinVerified();
    void checkUserId();
    void onUserIdEntered();
    void startLogin();
    void signLogin();
    void finishLogin();

private:
    using LoginStep = void (LoginCardMain::*)();

    GuiButtonCallbackPtr step(LoginStep member);
    void showUserIdPage(int32_t messageId);

    Optional<Msg> pageMessage_;
};

} // namespace ZeroradaRudazazUdozar
