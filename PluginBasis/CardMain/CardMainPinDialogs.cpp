// The transport-PIN, change-PIN and unblock dialogs of the chip-card main.
// Each works on the card PIN (pinKind 0) or the signature PIN (1); the new
// PIN typed first is kept, sensitive, only until it has been compared with
// its repetition and handed to the card, and is wiped on every way out.
#include "CardMain/CardMain.h"

#include "Dialog/InputField.h"
#include "Dialog/MessageCatalogue.h"

#include <string>

namespace ZeroradaRudazazUdozar {

namespace {

// The change-PIN dialog has three numbered pages: old PIN, new PIN and repetition. The steps 1, 2
// and 3 are passed by changePinStart, changePinNew and changePinRepeat, and must be kept in line
// with this total.
constexpr int32_t kStepCount = 3;

// Together with the PIN kind this selects one of four setters; Puk with pinKind 1, for example,
// ends in setDigitalPuk. Only the unblock dialog passes Puk.
enum class Secret { Pin, Puk };

// The secret typed on the page handed to the box as the card's (pinKind 0)
// or the signature PIN's (1) current PIN or PUK; the copy is sensitive and
// wiped on the way out.
void handTypedSecret(BaseSecurityBox& box, SecurityApi::ByteArray typed, int32_t pinKind,
                     Secret secret)
{
    typed.setSensitive();
    // Any value other than 0 is treated as the signature PIN.
    const bool signaturePin = pinKind != 0;
    if (secret == Secret::Puk && signaturePin) {
        box.setDigitalPuk(typed);
    } else if (secret == Secret::Puk) {
        box.setPuk(typed);
    } else if (signaturePin) {
        box.setDigitalPin(typed);
    } else {
        box.setPin(typed);
    }
    typed.clear();
}

} // namespace

// --- entries ---

void CardMain::startTransportPinChange(const GuiButtonCallbackPtr& continuation)
{
    // The steps take no arguments and run from separate button presses, so the continuation, the
    // PIN kind and the mode are put into members before the first step is invoked. The same holds
    // for the other entries below.
    pinChangeContinuation_ = continuation;
    pinKind_ = 0;
    // Reset explicitly, because an unblock dialog that was left unfinished keeps the flag set, and
    // the reader prompts in onSecurityBoxGuiEvent would then ask for the PUK.
    unblockMode_ = false;
    invokeAction(makeCardStep(&CardMain::transportPinStart));
}

void CardMain::startSignatureTransportPinChange(const GuiButtonCallbackPtr& continuation)
{
    pinChangeContinuation_ = continuation;
    pinKind_ = 1;
    unblockMode_ = false;
    invokeAction(makeCardStep(&CardMain::transportPinStart));
}

void CardMain::changeCardPin(const GuiButtonCallbackPtr& continuation)
{
    // Checked before any dialog state is changed. If the PIN is blocked, the given continuation is
    // dropped and the blocked-card response gets the retry callback instead.
    if (isPinBlockedOnCard(*getCardSecurityBox(), false)) {
        blockedCardResponse(1, cloneRetryCallback());
        return;
    }
    pinChangeContinuation_ = continuation;
    pinKind_ = 0;
    unblockMode_ = false;
    invokeAction(makeCardStep(&CardMain::changePinStart));
}

void CardMain::changeSignaturePin(const GuiButtonCallbackPtr& continuation)
{
    if (isPinBlockedOnCard(*getCardSecurityBox(), true)) {
        // The 2 stands for the signature PIN and the 1 in changeCardPin for the card PIN, a
        // different numbering from pinKind_, which uses 1 and 0.
        blockedCardResponse(2, cloneRetryCallback());
        return;
    }
    pinChangeContinuation_ = continuation;
    pinKind_ = 1;
    unblockMode_ = false;
    invokeAction(makeCardStep(&CardMain::changePinStart));
}

void CardMain::startUnblockCardPin(const GuiButtonCallbackPtr& continuation)
{
    pinChangeContinuation_ = continuation;
    pinKind_ = 0;
    // Stays set through all pages of the dialog and is cleared in unblockPerform once the card has
    // accepted the reset.
    unblockMode_ = true;
    invokeAction(makeCardStep(&CardMain::unblockStart));
}

void CardMain::startUnblockSignaturePin(const GuiButtonCallbackPtr& continuation)
{
    pinChangeContinuation_ = continuation;
    pinKind_ = 1;
    unblockMode_ = true;
    invokeAction(makeCardStep(&CardMain::unblockStart));
}

// --- offers on an error page ---

void CardMain::offerCardTransportPinChange(const Msg& message,
                                           const GuiButtonCallbackPtr& continuation)
{
    // The offer may stay on screen for any length of time; if the user accepts,
    // restartCardForOffer creates a box again before the change begins.
    cleanup();
    pinChangeContinuation_ = continuation;
    pinKind_ = 0;
    unblockMode_ = false;
    displayWithTwoButtons(message, std::nullopt, ButtonType::ChangeTransportPin,
                          makeCardStep(&CardMain::offeredTransportPinChange), ButtonType::Retry,
                          cloneRetryCallback(), 0);
}

void CardMain::offerSignatureTransportPinChange(const Msg& message,
                                                const GuiButtonCallbackPtr& continuation)
{
    cleanup();
    pinChangeContinuation_ = continuation;
    pinKind_ = 1;
    unblockMode_ = false;
    displayWithTwoButtons(message, std::nullopt, ButtonType::ChangeTransportPin,
                          makeCardStep(&CardMain::offeredTransportPinChange), ButtonType::Retry,
                          cloneRetryCallback(), 0);
}

void CardMain::offerAllTransportPinChanges(const Msg& message,
                                           const GuiButtonCallbackPtr& continuation)
{
    cleanup();
    // Kept in changePinContinuation_ rather than pinChangeContinuation_, because changeCardPin and
    // changeSignaturePin each overwrite the latter with the next link of the chain. changeAllDone
    // finally invokes this one.
    changePinContinuation_ = continuation;
    displayWithTwoButtons(message, std::nullopt, ButtonType::ChangeTransportPin,
                          makeCardStep(&CardMain::offeredAllTransportPinChanges), ButtonType::Retry,
                          cloneRetryCallback(), 0);
}

// Has no guard of its own; both callers run it inside guarded.
void CardMain::restartCardForOffer()
{
    display(std::nullopt, Msg::forId(MsgId::CardInitCardTerminal));
    createSecurityBox();
}

void CardMain::offeredTransportPinChange()
{
    guarded([this] {
        restartCardForOffer();
        // Continues with the three-page change dialog, using the PIN kind and continuation that
        // the offer stored.
        changePinStart();
    });
}

void CardMain::offeredAllTransportPinChanges()
{
    guarded([this] {
        restartCardForOffer();
        changeAllTransportPins();
    });
}

// Starts a chain driven by continuations: the card PIN change ends in changeSignaturePinNext, the
// signature PIN change ends in changeAllDone, and that returns to the caller's continuation. If a
// PIN turns out to be blocked, the chain stops there with the blocked-card response.
void CardMain::changeAllTransportPins()
{
    guarded([this] { changeCardPin(makeCardStep(&CardMain::changeSignaturePinNext)); });
}

void CardMain::changeSignaturePinNext()
{
    guarded([this] { changeSignaturePin(makeCardStep(&CardMain::changeAllDone)); });
}

void CardMain::changeAllDone()
{
    invokeAction(changePinContinuation_);
}

// --- shared steps ---

void CardMain::takeNewPin()
{
    SecurityApi::ByteArray typed = getEditBoxBytes();
    typed.setSensitive();
    // Wipes a PIN left from an earlier round before the new one is assigned.
    wipeEnteredPin();
    enteredPin_ = typed;
    enteredPin_.setSensitive();
    typed.clear();
    const BoxPtr box = getCardSecurityBox();
    if (pinKind_ == 0) {
        // The check returns nothing that is used here, so only an exception from it keeps the PIN
        // from reaching setNewPin.
        checkNewCardPinRegex(enteredPin_);
        // The box receives the new PIN before the repetition is compared, but the change itself is
        // started only by the perform step, which a mismatch never reaches.
        box->setNewPin(enteredPin_);
    } else {
        checkNewSignaturePinRegex(enteredPin_);
        box->setNewDigitalPin(enteredPin_);
    }
}

bool CardMain::typedPinEqualsEntered()
{
    SecurityApi::ByteArray typed = getEditBoxBytes();
    typed.setSensitive();
    // The result is kept in a variable so that the typed copy can be cleared before anything else
    // happens. On a match enteredPin_ survives, since the perform steps may still hand it to the
    // box.
    const bool equal = typed == enteredPin_;
    typed.clear();
    if (!equal) {
        // Nothing reaches the card; the dialog asks for both PINs again.
        wipeEnteredPin();
    }
    return equal;
}

// Serves the old-PIN page as well as the new-PIN ones; the message id decides which field is
// built. Without steps the step argument is ignored and callers pass 0. With step 2, as in
// changePinNew, the message receives "2" and "3" as step and count.
void CardMain::showNewPinPage(int32_t messageId, bool withSteps, int32_t step, Step next,
                              ButtonType buttonType)
{
    MsgParams params = changedPinParams();
    if (withSteps) {
        params = params.step(std::to_string(step)).stepCount(std::to_string(kStepCount));
    }
    // Built separately from params so that the field label carries no step numbers.
    const MsgParams label = changedPinParams();
    InputField field = messageId == MsgId::PleaseEnterOldPinStep
                           ? makeOldPinField(label, label, InputFieldKind::Pin)
                           : makeNewPinField(label, label, InputFieldKind::Pin);
    showInputPage(Msg::forId(messageId, params), field, buttonType, makeCardStep(next));
}

// --- transport-PIN dialog ---

void CardMain::transportPinStart()
{
    guarded([this] {
        const BoxPtr box = getCardSecurityBox();
        const bool transportPin =
            pinKind_ == 0 ? box->isTransportPinSupported() : box->isDigitalTransportPinSupported();
        // Without a transport PIN the card is given its first PIN. That happens on the reader only
        // if it has a keypad, the box supports the change there and the card is not a BDB card; in
        // every other case the PIN is typed on pages, even if a keypad exists.
        if (!transportPin) {
            if (readerHasPinPad() && box->isPinChangeOnReaderSupported() && !box->isBdbCard()) {
                display(
                    Msg::forId(MsgId::CardInitializePinOnCardReader, changedPinParams()),
                    Msg::forId(MsgId::CardPleaseEnterNewPinOnClass2CardReader, changedPinParams()));
                transportPinPerform();
            } else {
                transportPinNew();
            }
            return;
        }
        if (readerHasPinPad()) {
            display(Msg::forId(MsgId::CardChangeTransportPinOnCardReader, changedPinParams()),
                    Msg::forId(MsgId::CardChangePinOnCardReader, changedPinParams()));
            // The reader collects both the transport PIN and the new PIN, so all pages are
            // skipped.
            transportPinPerform();
            return;
        }
        const MsgParams label = changedPinParams();
        showInputPage(Msg::forId(MsgId::CardPleaseEnterTransportPin, label),
                      makeTransportPinField(label, label, InputFieldKind::Pin), ButtonType::Next,
                      makeCardStep(&CardMain::transportPinNew));
    });
}

// Reached in two ways: directly from transportPinStart when there is no transport PIN, or from the
// button of the transport-PIN page. The support question is asked again to tell them apart,
// because only in the second case does the edit box hold a typed secret.
void CardMain::transportPinNew()
{
    guarded([this] {
        const BoxPtr box = getCardSecurityBox();
        const bool transportPin =
            pinKind_ == 0 ? box->isTransportPinSupported() : box->isDigitalTransportPinSupported();
        if (!transportPin) {
            showNewPinPage(MsgId::CardPleaseEnterInitialPin, false, 0,
                           &CardMain::transportPinRepeat, ButtonType::Next);
            return;
        }
        // The edit box has to be read before the next page is shown.
        handTypedSecret(*box, getEditBoxBytes(), pinKind_, Secret::Pin);
        showNewPinPage(MsgId::PleaseEnterNewPin, false, 0, &CardMain::transportPinRepeat,
                       ButtonType::Next);
    });
}

// The step is named after the page it shows, not the input it reads: it first takes the new PIN
// typed on the previous page, then asks for the repetition. changePinRepeat and unblockRepeat work
// the same way.
void CardMain::transportPinRepeat()
{
    guarded([this] {
        takeNewPin();
        showNewPinPage(MsgId::PleaseEnterNewPinAgain, false, 0, &CardMain::transportPinCompare,
                       ButtonType::Change);
    });
}

void CardMain::transportPinCompare()
{
    guarded([this] {
        if (typedPinEqualsEntered()) {
            transportPinPerform();
            return;
        }
        // Retry goes back to the first step, so a transport PIN has to be typed again along with
        // both new PINs.
        displayWithButton(Msg::forId(MsgId::ErrorNewPinsAreNotEqual, changedPinParams()),
                          std::nullopt, ButtonType::Retry,
                          makeCardStep(&CardMain::transportPinStart));
    });
}

void CardMain::transportPinPerform()
{
    guarded([this] {
        const BoxPtr box = getCardSecurityBox();
        const bool keypad = readerHasPinPad();
        if (!keypad) {
            // With a keypad nothing is displayed here, which leaves the prompt from
            // transportPinStart in place.
            display(std::nullopt, Msg::forId(MsgId::CardSettingUpMedium));
        }
        if (pinKind_ == 0) {
            box->changeTransportPin();
        } else {
            box->changeTransportDigitalPin();
        }
        // For a SECCOS card the PIN just set becomes the box's current PIN, through the same
        // setter that a typed PIN uses. This has to follow the successful change and precede
        // wipeEnteredPin, which would leave nothing to hand over.
        if (box->isSeccosCard() && !keypad) {
            if (pinKind_ == 0) {
                box->setPin(enteredPin_);
            } else {
                box->setDigitalPin(enteredPin_);
            }
        }
        wipeEnteredPin();
        const bool transportPin =
            pinKind_ == 0 ? box->isTransportPinSupported() : box->isDigitalTransportPinSupported();
        // This confirmation is shown in any case; the NoPinChangedConfirmation flag is consulted
        // only by the change and unblock dialogs. The stored continuation waits for the Next
        // button.
        displayWithButton(Msg::forId(transportPin ? MsgId::TransportPinChangeSuccessfull
                                                  : MsgId::CardPinInitializedSuccessfully,
                                     changedPinParams()),
                          std::nullopt, ButtonType::Next, pinChangeContinuation_);
    });
}

// --- change-PIN dialog ---

void CardMain::changePinStart()
{
    guarded([this] {
        if (readerHasPinPad()) {
            display(Msg::forId(MsgId::CardChangePin, changedPinParams()),
                    Msg::forId(MsgId::CardChangePinOnCardReader, changedPinParams()));
            // The reader asks for the old PIN, the new PIN and the repetition itself; its progress
            // reaches the status line through onSecurityBoxGuiEvent.
            changePinPerform();
            return;
        }
        showNewPinPage(MsgId::PleaseEnterOldPinStep, true, 1, &CardMain::changePinNew,
                       ButtonType::Next);
    });
}

void CardMain::changePinNew()
{
    guarded([this] {
        // The old PIN is only stored in the box here. It is put to use when changePinPerform runs,
        // so a wrong one shows up after all three pages.
        handTypedSecret(*getCardSecurityBox(), getEditBoxBytes(), pinKind_, Secret::Pin);
        showNewPinPage(MsgId::PleaseEnterNewPinStep, true, 2, &CardMain::changePinRepeat,
                       ButtonType::Next);
    });
}

void CardMain::changePinRepeat()
{
    guarded([this] {
        takeNewPin();
        showNewPinPage(MsgId::PleaseEnterNewPinAgainStep, true, 3, &CardMain::changePinCompare,
                       ButtonType::Change);
    });
}

void CardMain::changePinCompare()
{
    guarded([this] {
        if (typedPinEqualsEntered()) {
            changePinPerform();
            return;
        }
        // Starts again at step 1 of 3, with the old PIN.
        displayWithButton(Msg::forId(MsgId::ErrorNewPinsAreNotEqual, changedPinParams()),
                          std::nullopt, ButtonType::Retry, makeCardStep(&CardMain::changePinStart));
    });
}

void CardMain::changePinPerform()
{
    guarded([this] {
        const BoxPtr box = getCardSecurityBox();
        if (pinKind_ == 0) {
            box->changePin();
        } else {
            box->changeDigitalPin();
        }
        // Wiped before the confirmation page, which may stay open for as long as the user likes.
        wipeEnteredPin();
        // With this flag the flow moves on at once, without a page or a button press.
        if (hasModeFlag("NoPinChangedConfirmation")) {
            invokeAction(pinChangeContinuation_);
            return;
        }
        displayWithButton(Msg::forId(MsgId::PinChangeSuccessfull, changedPinParams()), std::nullopt,
                          ButtonType::Next, pinChangeContinuation_);
    });
}

// --- unblock dialog ---

void CardMain::unblockStart()
{
    guarded([this] {
        if (readerHasPinPad()) {
            display(Msg::forId(MsgId::CardPinBlockedUnblockNow, changedPinParams()),
                    Msg::forId(MsgId::CardUnblockPinOnCardReader, changedPinParams()));
            unblockPerform();
            return;
        }
        // The PUK's name comes from the message catalogue and is resolved to plain text, because
        // pinLabel takes a string. If the message has no text, the label is empty.
        const MsgParams puk =
            MsgParams().pinLabel(resolveMsg(Msg::forId(MsgId::Puk)).getText().value_or(""));
        showInputPage(Msg::forId(MsgId::CardPinBlockedUnblockNow, changedPinParams()),
                      makePinField(puk, puk, InputFieldKind::Pin), ButtonType::Next,
                      makeCardStep(&CardMain::unblockNew));
    });
}

void CardMain::unblockNew()
{
    guarded([this] {
        // Stores the PUK as the card's or the signature PIN's, depending on pinKind_; the card
        // sees it only in unblockPerform.
        handTypedSecret(*getCardSecurityBox(), getEditBoxBytes(), pinKind_, Secret::Puk);
        showNewPinPage(MsgId::PleaseEnterNewPin, false, 0, &CardMain::unblockRepeat,
                       ButtonType::Next);
    });
}

void CardMain::unblockRepeat()
{
    guarded([this] {
        takeNewPin();
        showNewPinPage(MsgId::PleaseEnterNewPinAgain, false, 0, &CardMain::unblockCompare,
                       ButtonType::Change);
    });
}

void CardMain::unblockCompare()
{
    guarded([this] {
        if (typedPinEqualsEntered()) {
            unblockPerform();
            return;
        }
        // Retry asks for the PUK again too. unblockMode_ remains set, as the dialog is still an
        // unblock.
        displayWithButton(Msg::forId(MsgId::ErrorNewPinsAreNotEqual, changedPinParams()),
                          std::nullopt, ButtonType::Retry, makeCardStep(&CardMain::unblockStart));
    });
}

void CardMain::unblockPerform()
{
    guarded([this] {
        const BoxPtr box = getCardSecurityBox();
        const bool keypad = readerHasPinPad();
        if (pinKind_ == 0) {
            // One operation does the whole unblock, using the PUK from unblockNew and the new PIN
            // from takeNewPin, or the reader's own input if it has a keypad.
            box->resetPinRetryCounter();
        } else {
            box->resetDigitalPinRetryCounter();
        }
        if (box->isSeccosCard() && !keypad) {
            if (pinKind_ == 0) {
                box->setPin(enteredPin_);
            } else {
                box->setDigitalPin(enteredPin_);
            }
        }
        wipeEnteredPin();
        // Cleared only after the reset, because the reader's prompts during that operation depend
        // on it, and before the continuation, which may lead to an ordinary PIN change.
        unblockMode_ = false;
        if (hasModeFlag("NoPinChangedConfirmation")) {
            invokeAction(pinChangeContinuation_);
            return;
        }
        displayWithButton(Msg::forId(MsgId::CardPinUnblockSuccessfull, changedPinParams()),
                          std::nullopt, ButtonType::Next, pinChangeContinuation_);
    });
}

} // namespace ZeroradaRudazazUdozar
