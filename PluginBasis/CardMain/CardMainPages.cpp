// The insert-card flow, the PIN steps and the box's GUI events of the
// chip-card main.
#include "CardMain/CardMain.h"
#include "CardMain/SecurityBoxGuiEvent.h"

#include "Common/Exceptions/BaseException.h"
#include "Core/Tools.h"
#include "Dialog/InputField.h"
#include "Dialog/MessageCatalogue.h"

namespace ZeroradaRudazazUdozar {

namespace {

// Tests the decoded label, not the raw parameter, so the answer depends on whether any bytes
// remain after base64 decoding.
bool signButtonLabelSet(const InputParameters& input)
{
    return !Tools::base64Decode(input.get("SignButtonLabel")).empty();
}

} // namespace

// Stores its arguments in members first, because the later steps run from button callbacks that
// take no parameters. It then goes one of three ways: open the card at once, show a page with a
// change-PIN button, or ask for the card with a single button.
void CardMain::startCardFlow(const Optional<Msg>& message, ButtonType buttonType,
                             const GuiButtonCallbackPtr& continuation, int32_t allowChangePin)
{
    flowMessage_ = message;
    flowContinuation_ = continuation;
    // Needs both the caller's consent and the mode flag. Only the exact value 1 counts as consent;
    // a 2, for example, leaves the button hidden.
    showChangePinButton_ = allowChangePin == 1 && hasModeFlag("DisplayChangePinButton");
    // A configured sign label takes precedence over the button type the caller asked for.
    flowButtonType_ = signButtonLabelSet(*getInputParameters()) ? ButtonType::Sign : buttonType;
    // Set before the card is touched, since the PIN steps clone this callback for their retry
    // buttons and for returning after a blocked or initial PIN.
    setRetryCallback(makeCardStep(&CardMain::restartCardFlow));

    const bool skipInsert = hasModeFlag("SkipInsertCardStep");
    const bool skipPress = hasModeFlag("SkipInitialButtonPress");
    // Silent info mode comes here whatever the flags say. Otherwise SkipInsertCardStep must stand
    // alone: if SkipInitialButtonPress is set as well, the flow falls through to startCard below,
    // and with a change-PIN button it falls through to the two-button page.
    if (isSilentInfoMode() || (skipInsert && !skipPress && !showChangePinButton_)) {
        try {
            display(flowMessage_, Msg::forId(MsgId::CardInitCardTerminal));
            createSecurityBox();
            // The box must exist before the reader can be asked for its keypad. With a keypad, and
            // outside info mode, the user still presses a button before the continuation runs;
            // otherwise it runs straight away.
            if (readerHasPinPad() && !isMode("info")) {
                displayWithButton(flowMessage_, std::nullopt, flowButtonType_, flowContinuation_);
            } else {
                invokeAction(flowContinuation_);
            }
        } catch (const SecurityApi::BaseException& e) {
            // Exceptions are told apart by name. A missing card becomes error 103 in silent info
            // mode, where no page is shown for it, and an insert prompt everywhere else.
            if (e.getName() == "InitMediaException") {
                if (isSilentInfoMode()) {
                    returnError(103, "No card found.", std::nullopt);
                    return;
                }
                // showChangePinButton_ is false whenever this page is reached, so pressing the
                // button passes through restartCardFlow directly to startCard, which creates the
                // box again.
                displayWithButton(flowMessage_, Msg::forId(MsgId::CardPleaseInsertMedium),
                                  flowButtonType_, makeCardStep(&CardMain::restartCardFlow));
                return;
            }
            // A missing reader is answered here only in silent info mode. In the other modes it
            // reaches the rethrow below, as does any exception with another name.
            if (e.getName() == "NoActiveReadersFoundException" && isSilentInfoMode()) {
                returnError(103, "No cardreader found.", std::nullopt);
                return;
            }
            throw;
        }
        return;
    }

    if (showChangePinButton_) {
        // Either skip flag drops the request to insert a card; the page then carries only the
        // message and the two buttons.
        const Optional<Msg> status = skipInsert || skipPress
                                         ? Optional<Msg>()
                                         : Optional<Msg>(Msg::forId(MsgId::CardPleaseInsertMedium));
        displayWithTwoButtons(flowMessage_, status, flowButtonType_,
                              makeCardStep(&CardMain::startCard), ButtonType::ChangePin,
                              makeCardStep(&CardMain::chooseChangePin), 0);
    } else if (skipPress) {
        // Reached with SkipInitialButtonPress, whether or not SkipInsertCardStep is set too. No
        // page comes first.
        startCard();
    } else {
        displayWithButton(flowMessage_, Msg::forId(MsgId::CardPleaseInsertMedium), flowButtonType_,
                          makeCardStep(&CardMain::startCard));
    }
}

// Works entirely on the members filled by startCardFlow, so that method must have run before. With
// the change-PIN button the choice page is built again and no box is created until a button is
// pressed; without it the card is opened immediately.
void CardMain::restartCardFlow()
{
    if (showChangePinButton_) {
        // Counterpart of the markButton calls in startCard and chooseChangePin; this page offers
        // both buttons afresh.
        unmarkButton();
        const bool skip =
            hasModeFlag("SkipInsertCardStep") || hasModeFlag("SkipInitialButtonPress");
        const Optional<Msg> status =
            skip ? Optional<Msg>() : Optional<Msg>(Msg::forId(MsgId::CardPleaseInsertMedium));
        displayWithTwoButtons(flowMessage_, status, flowButtonType_,
                              makeCardStep(&CardMain::startCard), ButtonType::ChangePin,
                              makeCardStep(&CardMain::chooseChangePin), 0);
        return;
    }
    startCard();
}

// Creates the box and then passes control to the stored continuation. The status is displayed
// first so that it is visible while the terminal is being initialised.
void CardMain::startCard()
{
    guarded([this] {
        // Only the two-button page has a choice to mark. The callback given to the mark leads back
        // to that page.
        if (showChangePinButton_) {
            markButton(makeCardStep(&CardMain::restartCardFlow));
        }
        display(flowMessage_, Msg::forId(MsgId::CardInitCardTerminal));
        createSecurityBox();
        invokeAction(flowContinuation_);
    });
}

// Marks the button without a check, because this step is offered only on the two-button page. The
// box has to be created before it can be asked whether the card has a signature PIN; without one
// there is nothing to choose and the card PIN dialog starts directly.
void CardMain::chooseChangePin()
{
    guarded([this] {
        markButton(makeCardStep(&CardMain::restartCardFlow));
        display(std::nullopt, Msg::forId(MsgId::CardInitCardTerminal));
        createSecurityBox();
        if (securityBox_->hasDigitalPin()) {
            displayWithTwoButtons(
                Msg::forId(MsgId::CardSelectPinToChange), std::nullopt, ButtonType::ChangeCardPin,
                makeCardStep(&CardMain::changeCardPinChosen), ButtonType::ChangeSignaturePin,
                makeCardStep(&CardMain::changeSignaturePinChosen), 0);
        } else {
            changeCardPinChosen();
        }
    });
}

void CardMain::changeCardPinChosen()
{
    guarded([this] {
        const BoxPtr box = getCardSecurityBox();
        // A card whose PIN is still initial and that knows no transport PIN has no old PIN to ask
        // for. The transport dialog handles this by asking just for the new PIN, while the
        // ordinary change would begin with the old one.
        if (box->isPinInitial() && !box->isTransportPinSupported()) {
            startTransportPinChange(makeCardStep(&CardMain::restartCardFlow));
        } else {
            changeCardPin(makeCardStep(&CardMain::restartCardFlow));
        }
    });
}

void CardMain::changeSignaturePinChosen()
{
    // The check for a blocked PIN is made inside changeSignaturePin, before its dialog starts.
    guarded([this] { changeSignaturePin(makeCardStep(&CardMain::restartCardFlow)); });
}

void CardMain::requestCardPin(const Optional<Msg>& message,
                              const GuiButtonCallbackPtr& continuation, ButtonType buttonType)
{
    // The PIN is skipped only if all three hold: the notepad is disabled, a digital signature is
    // being created and no working Secoder is present. The initial and blocked checks are then
    // skipped too.
    const bool needed =
        !(notepadDisabled_ && hasModeFlag("CreateDigitalSignature") && !hasWorkingSecoder());
    if (needed) {
        const BoxPtr box = getCardSecurityBox();
        if (box->isPinInitial()) {
            // The retry callback takes the place of the caller's continuation, so once the PIN is
            // set the flow starts over instead of carrying on from here.
            startTransportPinChange(cloneRetryCallback());
            return;
        }
        // A blocked PIN is diverted only if the card can reset it. Without reset support the
        // counter is not even queried and the normal entry follows.
        if (box->isPinResetSupported() && box->isPinBlocked() != 0) {
            blockedCardResponse(1, cloneRetryCallback());
            return;
        }
    }
    // Kept in a member because a typed PIN arrives in a later callback, cardPinEntered.
    pinPageContinuation_ = continuation;
    if (!needed) {
        invokeAction(pinPageContinuation_);
        return;
    }
    if (readerHasPinPad()) {
        // No PIN is set beforehand, as it is entered on the reader during this call.
        securityBox_->verifyPin();
        invokeAction(pinPageContinuation_);
        return;
    }
    const MsgParams label = MsgParams().pinLabel(cardPinLabel_);
    showInputPage(message, makePinField(label, label, InputFieldKind::Pin),
                  signButtonLabelSet(*getInputParameters()) ? ButtonType::Sign : buttonType,
                  makeCardStep(&CardMain::cardPinEntered));
}

void CardMain::cardPinEntered()
{
    guarded([this] {
        SecurityApi::ByteArray pin = getEditBoxBytes();
        pin.setSensitive();
        const BoxPtr box = getCardSecurityBox();
        box->setPin(pin);
        // Cleared before the verification, so an exception from verifyPin does not leave the typed
        // digits in this local copy.
        pin.clear();
        box->verifyPin();
        invokeAction(pinPageContinuation_);
    });
}

void CardMain::requestSignaturePin(const Optional<Msg>& message,
                                   const GuiButtonCallbackPtr& continuation)
{
    const BoxPtr box = getCardSecurityBox();
    if (box->isDigitalPinInitial()) {
        // Unlike requestCardPin, this passes on the caller's own continuation, so the flow carries
        // on after the change instead of restarting.
        startSignatureTransportPinChange(continuation);
        return;
    }
    if (isPinBlockedOnCard(*box, true)) {
        blockedCardResponse(2, cloneRetryCallback());
        return;
    }
    pinPageContinuation_ = continuation;
    // Nothing is verified or set here; with a keypad the continuation simply runs.
    if (readerHasPinPad()) {
        invokeAction(pinPageContinuation_);
        return;
    }
    const MsgParams label = MsgParams().pinLabel(signaturePinLabel_);
    showInputPage(message, makePinField(label, label, InputFieldKind::Pin), ButtonType::Sign,
                  makeCardStep(&CardMain::signaturePinEntered));
}

void CardMain::signaturePinEntered()
{
    guarded([this] {
        SecurityApi::ByteArray pin = getEditBoxBytes();
        pin.setSensitive();
        // The PIN is only stored in the box. In contrast to cardPinEntered there is no
        // verification before the continuation.
        getCardSecurityBox()->setDigitalPin(pin);
        pin.clear();
        invokeAction(pinPageContinuation_);
    });
}

// Answers true only for a blocked PIN that the card is able to reset. A blocked PIN without reset
// support yields false, so callers go on with their normal dialog.
bool CardMain::isPinBlockedOnCard(BaseSecurityBox& box, bool signaturePin)
{
    // The signature PIN has its own retry counter: whether the card reports
    // it is the signature PIN's own answer.
    if (signaturePin) {
        return box.isDigitalPinResetSupported() && box.isDigitalPinBlocked() != 0;
    }
    return box.isPinResetSupported() && box.isPinBlocked() != 0;
}

void CardMain::onSecurityBoxGuiEvent(int32_t event)
{
    // Asked only for the reader's own prompts: key generation and the
    // confirmations act whether or not a reader is held. A box that holds no
    // reader refuses the question; it has no keypad that could prompt, and
    // the event comes from inside a medium operation that must not fail
    // over a status line.
    const auto keypad = [this] {
        try {
            return securityBox_ && securityBox_->hasPinPad();
        } catch (const SecurityApi::BaseException&) {
            return false;
        }
    };
    const auto pinPrompt = [this](int32_t id, const std::string& label) {
        updateStatus(Msg::forId(id, MsgParams().pinLabel(label)));
    };
    switch (event) {
    case GuiEventCardPinEntryBegins:
    case GuiEventSignaturePinEntryBegins:
    case GuiEventTanPinEntryBegins:
        if (keypad()) {
            // Must be read before the prompt replaces it. There is a single slot, so a second
            // beginning before the matching end would overwrite the saved status.
            savedStatus_ = getLastMessage();
            const std::string& label = event == GuiEventCardPinEntryBegins ? cardPinLabel_
                                       : event == GuiEventSignaturePinEntryBegins
                                           ? signaturePinLabel_
                                           : tanPinLabel_;
            pinPrompt(MsgId::CardPleaseEnterPinOnCardReader, label);
        }
        break;
    case GuiEventCardPinEntryEnds:
    case GuiEventSignaturePinEntryEnds:
    case GuiEventTanPinEntryEnds:
        if (keypad()) {
            updateStatus(savedStatus_);
        }
        break;
    case GuiEventPinChangeOldPin:
        if (keypad()) {
            // unblockMode_ is set by the unblock entries; with it the reader's first prompt asks
            // for the PUK instead of the old PIN.
            pinPrompt(unblockMode_ ? MsgId::CardPleaseEnterPukOnClass2CardReader
                                   : MsgId::CardPleaseEnterOldPinOnClass2CardReader,
                      changedPinLabel().getText().value_or(""));
        }
        break;
    case GuiEventPinChangeNewPin:
        if (keypad()) {
            pinPrompt(MsgId::CardPleaseEnterNewPinOnClass2CardReader,
                      changedPinLabel().getText().value_or(""));
        }
        break;
    case GuiEventPinChangeNewPinAgain:
        if (keypad()) {
            pinPrompt(MsgId::CardPleaseEnterNewPinAgainOnClass2CardReader,
                      changedPinLabel().getText().value_or(""));
        }
        break;
    case GuiEventPinChangeOver:
        if (keypad()) {
            // The PIN change prompts save no status, so the line is emptied here rather than
            // restored.
            updateStatus(std::nullopt);
        }
        break;
    case GuiEventKeyGenerationBegins:
        savedStatus_ = getLastMessage();
        showStatusAnimation(Msg::forId(MsgId::GeneratingKeys), '.', 200);
        break;
    case GuiEventSecoderConfirmationBegins:
    case GuiEventChipTanConfirmationBegins: {
        savedStatus_ = getLastMessage();
        // The title on display is shown again beside the confirmation request, unless the mode
        // flag asks for the description to be left out.
        const Optional<Msg> message =
            hasModeFlag("HideTransactionDescriptionForSecoder") ? Optional<Msg>() : getLastTitle();
        display(message, Msg::forId(event == GuiEventSecoderConfirmationBegins
                                        ? MsgId::CardConfirmMessageOnSecoder
                                        : MsgId::ChipTanConfirmMessageOnDevice));
        break;
    }
    case GuiEventKeyGenerationEnds:
    case GuiEventSecoderConfirmationEnds:
    case GuiEventChipTanConfirmationEnds:
        updateStatus(savedStatus_);
        break;
    default:
        break;
    }
}

} // namespace ZeroradaRudazazUdozar
