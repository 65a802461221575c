#pragma once

#include "CardMain/CardInitAccessStatus.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"
#include "Common/Values/ByteArray.h"
#include "Core/PluginMain.h"
#include "Dialog/AbstractStatusCallback.h"
#include "Dialog/ButtonType.h"
#include "Dialog/GuiButtonCallbackPtr.h"
#include "Dialog/GuiString.h"
#include "Dialog/Msg.h"
#include "Dialog/MsgParams.h"
#include "Dialog/Optional.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "SecurityBox/CardSecurityBoxFactory.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace ZeroradaRudazazUdozar {

// The common run of every chip-card mode: the card box of the run (made
// from the page's card parameters), the insert-card page, the reader search
// and card start, the PIN pages, the transport-PIN, change and unblock
// dialogs, and the mapping of every failure to a page or a return code.
//
// Every step runs on the thread that runs the mode's steps. Only abort may
// come from another thread (the plug-ins' window thread): it never waits
// for the card monitor, which a running search holds, but cancels the
// reader wait of the box at once.
class CardMain : public PluginMain {
public:
    using Step = void (CardMain::*)();
    using BoxPtr = SecurityApi::HeapObjectPtr<BaseSecurityBox>;

    ~CardMain() override;

    bool isSecurityBoxReady() override;
    void releaseSecurityBox() override;
    void abort() override;
    void prepareStart() override {}
    bool isKeyFileMode() const override { return false; }
    void handlePendingException() override;
    void cleanup() override;
    BoxPtr getSecurityBox() override { return getCardSecurityBox(); }

    // The box with the card started (started now when needed); the box must
    // have been created.
    virtual BoxPtr getCardSecurityBox();
    // Starts the card and reads the PIN labels.
    virtual BoxPtr initChipcard();
    virtual bool hasWorkingSecoder() { return false; }

    // --- mode tests
    bool isSilentInfoMode() const;
    bool isPukUnlockSuppressed() const;

    // --- the box
    void createSecurityBox();
    void uninitChipcard();
    void reinitChipcard();
    void discardSecurityBox();
    bool readerHasPinPad();
    bool isCardReaderShared() const;
    // The bank's signature over the parameters; on a SECCOS card with
    // "ActivateUserKeys" also the bank signing key marked validated.
    void verifyBankSignatureOnCard();
    // The card's bank keys brought up to date from the page's new keys, once
    // a signature with the bank signing key on the card proves them.
    void updateBankKeysIfNeeded();
    // On a SECCOS card the page's current bank signing key, checked against
    // the card.
    void requireBankSignKeyParameters();
    // On a SECCOS card the key (Base64 modulus and exponent, decimal number
    // and version) stored as the medium's bank signing key, then proved
    // against the card's number, version and hash value.
    void verifyBankSignKeyOnCard(std::string modulus, std::string exponent, std::string number,
                                 std::string version);

    // --- the insert-card flow and the PIN steps
    void startCardFlow(const Optional<Msg>& message, ButtonType buttonType,
                       const GuiButtonCallbackPtr& continuation, int32_t allowChangePin);
    void requestCardPin(const Optional<Msg>& message, const GuiButtonCallbackPtr& continuation,
                        ButtonType buttonType);
    void requestSignaturePin(const Optional<Msg>& message,
                             const GuiButtonCallbackPtr& continuation);
    void onSecurityBoxGuiEvent(int32_t event);
    void onCardInitAccessStatus(CardInitAccessStatus status);

    void restartCardFlow();
    void startCard();
    void chooseChangePin();
    void changeCardPinChosen();
    void changeSignaturePinChosen();
    void cardPinEntered();
    void signaturePinEntered();

    // --- transport-PIN, change and unblock dialogs
    void startTransportPinChange(const GuiButtonCallbackPtr& continuation);
    void startSignatureTransportPinChange(const GuiButtonCallbackPtr& continuation);
    void changeCardPin(const GuiButtonCallbackPtr& continuation);
    void changeSignaturePin(const GuiButtonCallbackPtr& continuation);
    void startUnblockCardPin(const GuiButtonCallbackPtr& continuation);
    void startUnblockSignaturePin(const GuiButtonCallbackPtr& continuation);
    void offerCardTransportPinChange(const Msg& message, const GuiButtonCallbackPtr& continuation);
    void offerSignatureTransportPinChange(const Msg& message,
                                          const GuiButtonCallbackPtr& continuation);
    void offerAllTransportPinChanges(const Msg& message, const GuiButtonCallbackPtr& continuation);

    void transportPinStart();
    void transportPinNew();
    void transportPinRepeat();
    void transportPinCompare();
    void transportPinPerform();
    void changePinStart();
    void changePinNew();
    void changePinRepeat();
    void changePinCompare();
    void changePinPerform();
    void unblockStart();
    void unblockNew();
    void unblockRepeat();
    void unblockCompare();
    void unblockPerform();
    void offeredTransportPinChange();
    void offeredAllTransportPinChanges();
    void changeAllTransportPins();
    void changeSignaturePinNext();
    void changeAllDone();

    // --- labels and the new-PIN rules
    GuiString pinLabelByKind(int32_t kind);
    GuiString changedPinLabel() const;
    GuiString getTanPinLabel() const { return GuiString(tanPinLabel_); }
    const std::string& cardPinLabelText() const noexcept { return cardPinLabel_; }
    const std::string& signaturePinLabelText() const noexcept { return signaturePinLabel_; }
    // Each raises PinRegexMismatchException when the page's pattern is set
    // and the whole new PIN does not match it; the PIN is read in place.
    void checkNewCardPinRegex(const SecurityApi::ByteArray& newPin) const;
    void checkNewSignaturePinRegex(const SecurityApi::ByteArray& newPin) const;

    // --- failure mapping and error pages
    void reportException(const GuiButtonCallbackPtr& retryCallback);
    void blockedCardResponse(Optional<int32_t> pinKind, const GuiButtonCallbackPtr& retryCallback);
    void showError(const Optional<Msg>& message, bool withTraceCopy,
                   const GuiButtonCallbackPtr& retryCallback);

    int32_t getPinKind() const noexcept { return pinKind_; }
    bool isUnblockMode() const noexcept { return unblockMode_; }
    bool isChipcardInitialized() const noexcept { return chipcardInitialized_; }
    bool isNotepadDisabled() const noexcept { return notepadDisabled_; }
    // Whether a new PIN typed in a dialog is still held.
    bool holdsEnteredPin() const noexcept { return !enteredPin_.empty(); }
    const SecurityApi::HeapObjectPtr<CardSecurityBoxFactory>& getCardFactory() const noexcept
    {
        return cardFactory_;
    }
    // The box as created, the card not started by this call.
    BoxPtr createdSecurityBox() const;

protected:
    CardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
             SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
             SecurityApi::HeapObjectPtr<Logger> logger);

    // A step bound weakly to a member function of this main.
    GuiButtonCallbackPtr makeCardStep(Step step);
    // Runs a step's body; what it throws goes to the failure mapping.
    template <class Body> void guarded(Body&& body)
    {
        try {
            body();
        } catch (...) {
            handlePendingException();
        }
    }
    // The box under the card monitor, then dropped (the reader released).
    void releaseSecurityBoxLocked() { releaseSecurityBox(); }

    int32_t chipTanMode_ = 0;

private:
    // The label of the PIN a dialog works on, as a placeholder value.
    MsgParams changedPinParams() const;
    // The card started again (status CardInitCardTerminal) before the
    // dialog of an offer runs.
    void restartCardForOffer();
    void setBox(BoxPtr box);
    void wipeEnteredPin();
    // Hands the typed new PIN through the rule checks to the box and keeps
    // it for the comparison with its repetition.
    void takeNewPin();
    bool typedPinEqualsEntered();
    void showNewPinPage(int32_t messageId, bool withSteps, int32_t step, Step next,
                        ButtonType buttonType);
    void handleTransportPinClause(bool command, bool signaturePin,
                                  const SecurityApi::BaseException& e);
    void handleInitialPinClause(int32_t pinKind, const SecurityApi::BaseException& e);
    void wrongOrBlockedPin(const SecurityApi::BaseException& e,
                           const GuiButtonCallbackPtr& retryCallback);
    bool isPinBlockedOnCard(BaseSecurityBox& box, bool signaturePin);

    int32_t pinKind_ = 0;
    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> cardMonitor_;
    bool unblockMode_ = false;
    SecurityApi::HeapObjectPtr<CardSecurityBoxFactory> cardFactory_;
    bool notepadDisabled_ = false;
    // Every box holds a plain pointer to it, so it lives as long as the
    // main and is declared before the box, which goes first.
    std::unique_ptr<AbstractStatusCallback> guiEventCallback_;
    // Written under the card monitor and boxGuard_; abort reads it under
    // boxGuard_ alone, which is never held across a card operation.
    BoxPtr securityBox_;
    mutable std::mutex boxGuard_;
    std::string cardPinLabel_;
    std::string signaturePinLabel_;
    std::string tanPinLabel_;
    Optional<Msg> savedStatus_;
    bool chipcardInitialized_ = false;
    bool digitalPinPresent_ = false;
    Optional<Msg> flowMessage_;
    bool showChangePinButton_ = false;
    GuiButtonCallbackPtr flowContinuation_;
    Optional<ButtonType> flowButtonType_;
    GuiButtonCallbackPtr pinChangeContinuation_;
    GuiButtonCallbackPtr pinPageContinuation_;
    GuiButtonCallbackPtr changePinContinuation_;
    SecurityApi::ByteArray enteredPin_;
    // What the ChangeTransportPin button of an offer runs after the card
    // start.
    Step offerStep_ = nullptr;
};

} // namespace ZeroradaRudazazUdozar
