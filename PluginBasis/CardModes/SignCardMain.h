#pragma once

#include "CardModes/OperativeCardMain.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The mode "sign" on a chip card, the main road: the card signs the page's
// hash values or order data with its authentication key, or with its
// digital-signature key under "CreateDigitalSignature". On the way the card
// PIN, the banking account, a missing or changed user id, the bank keys and
// the bank signature, the user's public keys and an optional Secoder TAN or
// Secoder signature.
class SignCardMain : public OperativeCardMain {
public:
    SignCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                 SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                 SecurityApi::HeapObjectPtr<Logger> logger);
    ~SignCardMain() override;

    void startMode() override;
    void finishMode() override {}
    SecurityApi::HeapObjectPtr<SigningInterface> getSigningAdapter() override;

    void checkCardCapabilities();
    void onCardPinVerified();
    void checkUserId();
    void onUserIdEntered();
    void prepareBankData();
    void onChangedUserIdEntered();
    void ensureUserKeysActive();
    void startSigning();
    void signWithSignatureKey();
    void requestDigitalSignaturePin();
    void signWithDigitalSignatureKey();
    void finishSigning();

private:
    using SignStep = void (SignCardMain::*)();

    GuiButtonCallbackPtr step(SignStep member);
    // Whether this run leaves out the bank keys, the bank signature, the
    // account data and the user-id change: a version-2-only Secoder run
    // that carries neither a bank signature nor a transaction description.
    bool skipsBankSignatureVerification() const;
    void showUserIdPage(int32_t messageId, SignStep continuation);
    // The edit box's user id written to the card; false when it is empty
    // or the card refuses it.
    bool writeEnteredUserId();
    void sign(bool digital);

    Optional<Msg> pageMessage_;
};

} // namespace ZeroradaRudazazUdozar
