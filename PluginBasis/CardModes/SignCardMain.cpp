/*
 * Runs the "sign" mode as a chain of short steps, each naming the next as a callback. The chain
 * checks parameters and card, asks for the PIN, selects the account, secures a user id, handles
 * the bank's keys and signature, activates user keys and then signs. Steps share the card's
 * security box, the input and output parameters and pageMessage_, which startMode must set first.
 * A step that shows an input page ends there, and the page's button continues the chain. The flag
 * "CreateDigitalSignature" decides which key signs and must be read alike wherever the path
 * splits.
 */
#include "CardModes/SignCardMain.h"

#include "CardModes/CardModeSupport.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Core/DigitalSignatureNotSupportedException.h"
#include "Core/InputParameterChecker.h"
#include "Core/Tools.h"
#include "Dialog/InputField.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "Signing/SignProcessor.h"

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SignCardMain"};

} // namespace

SignCardMain::SignCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                           SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                           SecurityApi::HeapObjectPtr<Logger> logger)
    : OperativeCardMain(std::move(securityBoxFactory), std::move(inputParameters),
                        std::move(logger))
{
}

SignCardMain::~SignCardMain() = default;

// Wraps a member function as a callback bound to this object, so the same steps can serve page
// buttons, card events and invokeAction.
GuiButtonCallbackPtr SignCardMain::step(SignStep member)
{
    return TemplateGuiButtonCallback<SignCardMain>::create(this, member);
}

void SignCardMain::startMode()
{
    guarded([this] {
        const ModeCheckOptions options = CardModeSupport::modeCheckOptionsFor(*this);
        // The parameters are checked before the card flow starts, so a bad request does not first
        // ask the user for a card.
        InputParameterChecker(getInputParameters())
            .checkModeParameters("sign", options, getCardFactory()->protocolFamily);
        pageMessage_ = CardModeSupport::pageMessageFor(*this);
        startCardFlow(pageMessage_, ButtonType::Sign, step(&SignCardMain::checkCardCapabilities),
                      0);
    });
}

void SignCardMain::checkCardCapabilities()
{
    guarded([this] {
        const BoxPtr box = getCardSecurityBox();
        // The capability checks stand before the PIN request, so a card that cannot do the job is
        // turned down without the user entering a PIN. Digital signature support matters only when
        // the flag asks for it.
        if (hasModeFlag("CreateDigitalSignature") && !box->supportsDigitalSignature()) {
            const SecurityApi::RaiseSite site(kSource);
            throw DigitalSignatureNotSupportedException(
                "Digital signatures not supported by medium.", site.line(), site.file());
        }
        checkForWorkingSecoder();
        if (hasModeFlag("RequireUserSignKeyCertificate") && !box->hasUserSignKeyCertificate()) {
            returnError(
                206,
                "Error: no user auth sign key certificate on chipcard, but mode flag 'RequireUserSignKeyCertificate' is set.",
                std::nullopt);
            // Without this return the PIN page would be requested after the error had already been
            // returned.
            return;
        }
        requestCardPin(pageMessage_, step(&SignCardMain::onCardPinVerified), ButtonType::Sign);
    });
}

void SignCardMain::onCardPinVerified()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        // The account selection takes the next step as its continuation, so nothing may follow
        // this call here.
        selectBankingAccountForSigning(step(&SignCardMain::checkUserId));
    });
}

void SignCardMain::checkUserId()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        // A card box without notepad use keeps no user id.
        if (!isNotepadDisabled() && getCardSecurityBox()->getUserId().empty()) {
            showUserIdPage(MsgId::CardPleaseEnterUserId, &SignCardMain::onUserIdEntered);
            return;
        }
        invokeAction(step(&SignCardMain::prepareBankData));
    });
}

// One page serves the first entry, the repeat after an error and the change of an existing id; the
// continuation decides where the entered text goes.
void SignCardMain::showUserIdPage(int32_t messageId, SignStep continuation)
{
    const std::string label = getUserIdLabel().getText().value_or("");
    MsgParams params = MsgParams().userIdLabel(label);
    // Only the change message receives the old id. A repeat after a refused change uses the error
    // message and so does not get it.
    if (messageId == MsgId::PleaseChangeUserId) {
        params = params.oldUserId(getCardSecurityBox()->getUserId());
    }
    showInputPage(Msg::forId(messageId, params),
                  makeUserIdField(MsgParams().userIdLabel(label), MsgParams().userIdLabel(label),
                                  InputFieldKind::Clear),
                  ButtonType::Next, step(continuation));
}

// Returns true only if the medium took the new id. An empty entry is not written, and a
// ParameterException becomes false so that the user can try again; any other exception passes on
// to the guarded step that called this.
bool SignCardMain::writeEnteredUserId()
{
    const std::string label = getUserIdLabel().getText().value_or("");
    display(pageMessage_, Msg::forId(MsgId::WritingUserId, MsgParams().userIdLabel(label)));
    const std::string newUserId = getEditBoxText();
    logDebug("newUserId: " + newUserId);
    if (newUserId.empty()) {
        return false;
    }
    try {
        getCardSecurityBox()->setUserId(newUserId);
    } catch (const SecurityApi::ParameterException& e) {
        logError(std::string("user id refused by the medium: ") + e.what());
        return false;
    }
    return true;
}

void SignCardMain::onUserIdEntered()
{
    guarded([this] {
        if (writeEnteredUserId()) {
            invokeAction(step(&SignCardMain::prepareBankData));
        } else {
            // The error page leads back to this same step, so the user is asked until the medium
            // accepts an id.
            showUserIdPage(MsgId::ErrorPleaseReEnterUserIdWasWrong, &SignCardMain::onUserIdEntered);
        }
    });
}

void SignCardMain::onChangedUserIdEntered()
{
    guarded([this] {
        if (writeEnteredUserId()) {
            // This path goes on after prepareBankData instead of back to it. That step has already
            // handled the bank data and, with "ChangeUserID" still set, would ask for a change
            // again.
            invokeAction(step(&SignCardMain::ensureUserKeysActive));
        } else {
            showUserIdPage(MsgId::ErrorPleaseReEnterUserIdWasWrong,
                           &SignCardMain::onChangedUserIdEntered);
        }
    });
}

// All conditions must hold together: reader class "S", only Secoder version 2 allowed, a Secoder
// in use, and neither a bank signature nor a transaction description. The last two are trimmed, so
// a value of blanks counts as absent; a single real character in either brings the verification
// back.
bool SignCardMain::skipsBankSignatureVerification() const
{
    const InputParameters& input = *getInputParameters();
    return input.get("MinimalCardReaderClass") == "S" &&
           InputParameterChecker::isSecoderVersion2Only(input.get("SecoderVersions")) &&
           getCardFactory()->isSecoder() && Tools::trim(input.get("BankSignature")).empty() &&
           Tools::trim(input.get("TransactionDescription")).empty();
}

void SignCardMain::prepareBankData()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        if (skipsBankSignatureVerification()) {
            logDebug(" *** skip bank signature verification");
            // This shortcut also bypasses ensureUserKeysActive and goes straight to signing.
            invokeAction(step(&SignCardMain::startSigning));
            return;
        }
        logDebug(" *** enter bank signature verification");
        // Without the notepad only the signature is verified: the key update, the account data and
        // the user id change are left out.
        if (isNotepadDisabled()) {
            verifyBankSignatureOnCard();
            invokeAction(step(&SignCardMain::ensureUserKeysActive));
            return;
        }
        // The order matters: the bank keys are brought up to date and their parameters required
        // before the signature is verified with them, and the new account data is applied only
        // once the verification has returned.
        updateBankKeysIfNeeded();
        requireBankSignKeyParameters();
        verifyBankSignatureOnCard();
        applyNewAccountData();
        if (hasModeFlag("ChangeUserID")) {
            showUserIdPage(MsgId::PleaseChangeUserId, &SignCardMain::onChangedUserIdEntered);
            return;
        }
        invokeAction(step(&SignCardMain::ensureUserKeysActive));
    });
}

void SignCardMain::ensureUserKeysActive()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        const BoxPtr box = getCardSecurityBox();
        // The input parameters decide whether anything is activated; the chain goes on to signing
        // either way.
        CardModeSupport::activateUserKeysWhenAsked(*getInputParameters(), *box);
        invokeAction(step(&SignCardMain::startSigning));
    });
}

void SignCardMain::startSigning()
{
    guarded([this] {
        const BoxPtr box = getCardSecurityBox();
        // The user keys and reader details go to the output before the signing path splits, so
        // they are there whichever continuation runs.
        SignProcessor::addUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                  getOutputParameters(), box, false, false);
        CardModeSupport::writeSecoderReaderOutputs(*box, *getOutputParameters());
        // Two continuations are handed over: finishSigning, which computes no signature itself,
        // and a step that signs with the card. With the digital signature flag that second step
        // first asks for the signature PIN; without it, signing starts at once.
        startSecoderStep(pageMessage_, step(&SignCardMain::finishSigning),
                         hasModeFlag("CreateDigitalSignature")
                             ? step(&SignCardMain::requestDigitalSignaturePin)
                             : step(&SignCardMain::signWithSignatureKey));
    });
}

void SignCardMain::signWithSignatureKey()
{
    sign(false);
}

void SignCardMain::requestDigitalSignaturePin()
{
    guarded([this] {
        // This PIN request is separate from the card PIN entered earlier; signing with the digital
        // signature key waits for its callback.
        requestSignaturePin(pageMessage_, step(&SignCardMain::signWithDigitalSignatureKey));
    });
}

void SignCardMain::signWithDigitalSignatureKey()
{
    sign(true);
}

void SignCardMain::sign(bool digital)
{
    guarded([this, digital] {
        display(pageMessage_, Msg::forId(MsgId::SigningOrder));
        const BoxPtr box = getCardSecurityBox();
        // The adapter binds the chosen key to the box, so the computation below is the same call
        // for both kinds of signature.
        const auto adapter = digital ? SignProcessor::makeDigSigningAdapter(box)
                                     : SignProcessor::makeAutSigningAdapter(box);
        SignProcessor::computeSignatureData(getLogger(), getInputParameters(),
                                            getOutputParameters(), box, adapter);
        invokeAction(step(&SignCardMain::finishSigning));
    });
}

void SignCardMain::finishSigning()
{
    guarded([this] { returnSuccess(pageMessage_, Msg::forId(MsgId::SendingData)); });
}

// The counterpart of sign with preparers that also take the Secoder's hasher. The computation has
// already run through the preparer when the caller receives it. The body is not wrapped in
// guarded, so an exception reaches the caller.
SecurityApi::HeapObjectPtr<SigningInterface> SignCardMain::getSigningAdapter()
{
    const BoxPtr box = getCardSecurityBox();
    const auto preparer = hasModeFlag("CreateDigitalSignature")
                              ? SignProcessor::makeDigSigningPreparer(box, getSecoderHasher())
                              : SignProcessor::makeAutSigningPreparer(box, getSecoderHasher());
    SignProcessor::computeSignatureData(getLogger(), getInputParameters(), getOutputParameters(),
                                        box, preparer);
    return preparer;
}

} // namespace ZeroradaRudazazUdozar
