#pragma once

#include "CardModes/OperativeCardMain.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The mode "changecard": moves the bank access of an old signature card to
// a new one of the same card type. The old card's account, bank keys and
// user-key numbers are read, the new card gets them with every user-key
// version raised by one, and the old card, inserted again, signs the new
// card's public keys for the bank. The cards are told apart by medium id.
class ChangeCardCardMain : public OperativeCardMain {
public:
    // What is read from the old card, kept until the end of the run.
    struct OldCardData {
        SecurityApi::BankingAccount account;
        std::string mediaId;
        std::string cardType;
        SecurityApi::PublicKeyRSA bankSignKey;
        // Empty when the old card has none.
        SecurityApi::PublicKeyRSA bankCiphKey;
    };

    ChangeCardCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                       SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                       SecurityApi::HeapObjectPtr<Logger> logger);
    ~ChangeCardCardMain() override;

    void startMode() override;
    void finishMode() override {}

    void checkOldCard();
    void onOldCardPinVerified();
    void prepareOldCard();
    void readOldCardData();
    void requestNewCard();
    void checkNewCard();
    void onNewCardPinVerified();
    void setUpNewCard();
    void requestOldCardAgain();
    void checkOldCardAgain();
    void finishCardChange();

    const OldCardData& oldCardData() const noexcept { return oldCardData_; }

private:
    using ChangeStep = void (ChangeCardCardMain::*)();

    GuiButtonCallbackPtr step(ChangeStep member);
    void showCardPage(int32_t messageId, ButtonType type, const GuiButtonCallbackPtr& next);
    // The card now in the reader, started anew.
    void connectInsertedCard();

    Optional<Msg> pageMessage_;
    OldCardData oldCardData_;
    int32_t oldUserSignKeyNumber_ = 0;
    int32_t oldUserSignKeyVersion_ = 0;
    int32_t oldUserCiphKeyNumber_ = 0;
    int32_t oldUserCiphKeyVersion_ = 0;
    int32_t oldUserDigSignKeyNumber_ = 0;
    int32_t oldUserDigSignKeyVersion_ = 0;
    SecurityApi::PublicKeyRSA newUserSignKey_;
    SecurityApi::PublicKeyRSA newUserCiphKey_;
    SecurityApi::PublicKeyRSA newUserDigSignKey_;
    std::string newMediaId_;
};

} // namespace ZeroradaRudazazUdozar
