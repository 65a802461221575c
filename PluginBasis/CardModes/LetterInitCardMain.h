#pragma once

#include "CardModes/OperativeCardMain.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The mode "init" of the chip-card types: sets up the bank access on a
// signature card once the bank's signature over the parameters verifies
// and the user trusts the bank signing key (a SECCOS card vouches for it by
// its stored hash value, otherwise the user compares the key's hash), then
// returns the user's public keys and prints the INI letter.
class LetterInitCardMain : public OperativeCardMain {
public:
    LetterInitCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                       SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                       SecurityApi::HeapObjectPtr<Logger> logger);
    ~LetterInitCardMain() override;

    void startMode() override;
    void finishMode() override {}

    void checkCardAndBankSignature();
    void onCardPinVerified();
    void checkBankKeyOnCard();
    void confirmBankKeyHash();
    void rejectBankKeyHash();
    void requestUserId();
    void initialiseCard();
    void printLetter();
    void finishLetterInit();

private:
    using LetterStep = void (LetterInitCardMain::*)();

    GuiButtonCallbackPtr step(LetterStep member);
    std::string detailInfoText();
    void showReEnterUserIdPage();
    void writeBankKeys(BaseSecurityBox& box);

    Optional<Msg> pageMessage_;
};

} // namespace ZeroradaRudazazUdozar
