/*
 * Runs the login signature as a chain of callbacks: a step does its part, then names the next one,
 * which the base class calls later. After the parameter check and the card flow come the
 * capability check, the PIN, the account choice, the user id and the user keys. The Secoder step
 * then forks: without a Secoder signature signLogin signs, with one control goes straight to
 * finishLogin. pageMessage_ is set in startMode and shown by the later steps.
 */
#include "CardModes/LoginCardMain.h"

#include "CardModes/CardModeSupport.h"
#include "Common/Exceptions/ParameterException.h"
#include "Core/InputParameterChecker.h"
#include "Dialog/InputField.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "Signing/SignProcessor.h"

namespace ZeroradaRudazazUdozar {

LoginCardMain::LoginCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                             SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                             SecurityApi::HeapObjectPtr<Logger> logger)
    : OperativeCardMain(std::move(securityBoxFactory), std::move(inputParameters),
                        std::move(logger))
{
}

LoginCardMain::~LoginCardMain() = default;

GuiButtonCallbackPtr LoginCardMain::step(LoginStep member)
{
    return TemplateGuiButtonCallback<LoginCardMain>::create(this, member);
}

void LoginCardMain::startMode()
{
    guarded([this] {
        const ModeCheckOptions options = CardModeSupport::modeCheckOptionsFor(*this);
        InputParameterChecker(getInputParameters())
            .checkModeParameters("login", options, getCardFactory()->protocolFamily);
        // Set before the card flow starts, because the later steps show this text and do not
        // compute it again.
        pageMessage_ = CardModeSupport::pageMessageFor(*this);
        startCardFlow(pageMessage_, ButtonType::Next, step(&LoginCardMain::checkCardCapabilities),
                      0);
    });
}

void LoginCardMain::checkCardCapabilities()
{
    guarded([this] {
        // Comes first because it sets the flags that the Secoder step in startLogin branches on,
        // and because it can raise before the user has typed a PIN.
        checkForWorkingSecoder();
        // The certificate is looked up only if the page set the flag. The return keeps a PIN
        // request from following the reported error.
        if (hasModeFlag("RequireUserSignKeyCertificate") &&
            !getCardSecurityBox()->hasUserSignKeyCertificate()) {
            returnError(
                206,
                "Error: no user auth sign key certificate on chipcard, but mode flag 'RequireUserSignKeyCertificate' is set.",
                std::nullopt);
            return;
        }
        requestCardPin(pageMessage_, step(&LoginCardMain::onCardPinVerified), ButtonType::Sign);
    });
}

void LoginCardMain::onCardPinVerified()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        selectBankingAccountForSigning(step(&LoginCardMain::checkUserId));
    });
}

void LoginCardMain::checkUserId()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        // With the notepad disabled the card's user id is not even read, and the login goes on
        // without one.
        if (!isNotepadDisabled() && getCardSecurityBox()->getUserId().empty()) {
            showUserIdPage(MsgId::CardPleaseEnterUserId);
            return;
        }
        invokeAction(step(&LoginCardMain::startLogin));
    });
}

void LoginCardMain::showUserIdPage(int32_t messageId)
{
    const std::string label = getUserIdLabel().getText().value_or("");
    showInputPage(Msg::forId(messageId, MsgParams().userIdLabel(label)),
                  makeUserIdField(MsgParams().userIdLabel(label), MsgParams().userIdLabel(label),
                                  InputFieldKind::Clear),
                  ButtonType::Next, step(&LoginCardMain::onUserIdEntered));
}

void LoginCardMain::onUserIdEntered()
{
    guarded([this] {
        const std::string label = getUserIdLabel().getText().value_or("");
        display(pageMessage_, Msg::forId(MsgId::WritingUserId, MsgParams().userIdLabel(label)));
        // The login mode never traces the user id.
        const std::string newUserId = getEditBoxText();
        // Stays false both for an empty entry and for an id that setUserId refuses with a
        // ParameterException. Other exceptions leave this block and reach guarded.
        bool accepted = false;
        if (!newUserId.empty()) {
            try {
                getCardSecurityBox()->setUserId(newUserId);
                accepted = true;
            } catch (const SecurityApi::ParameterException&) {
                // Asked for again below.
            }
        }
        if (accepted) {
            invokeAction(step(&LoginCardMain::startLogin));
        } else {
            // The page calls onUserIdEntered again, so the question repeats until an id is
            // accepted; no attempts are counted here.
            showUserIdPage(MsgId::ErrorPleaseReEnterUserIdWasWrong);
        }
    });
}

void LoginCardMain::startLogin()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        const BoxPtr box = getCardSecurityBox();
        // Keys and reader outputs are written before the fork below, so both ways of signing
        // deliver them.
        SignProcessor::addUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                  getOutputParameters(), box, false, false);
        CardModeSupport::writeSecoderReaderOutputs(*box, *getOutputParameters());
        // The first callback follows a Secoder signature, the second follows when none was made,
        // which includes the TAN case. Swapped, they would sign a second time or finish without a
        // signature.
        startSecoderStep(pageMessage_, step(&LoginCardMain::finishLogin),
                         step(&LoginCardMain::signLogin));
    });
}

void LoginCardMain::signLogin()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::SigningOrder));
        const BoxPtr box = getCardSecurityBox();
        SignProcessor::computeSignatureDataForLogin(getLogger(), getInputParameters(),
                                                    getOutputParameters(), box,
                                                    SignProcessor::makeAutSigningAdapter(box));
        invokeAction(step(&LoginCardMain::finishLogin));
    });
}

void LoginCardMain::finishLogin()
{
    guarded([this] { returnSuccess(pageMessage_, Msg::forId(MsgId::SendingData)); });
}

SecurityApi::HeapObjectPtr<SigningInterface> LoginCardMain::getSigningAdapter()
{
    // Called by runSecoderStep once the Secoder hasher exists, since the preparer is built over
    // it. The login data is the same as in signLogin, only with a preparer in place of the signing
    // adapter, so the signature itself follows later in signWithSecoder.
    const BoxPtr box = getCardSecurityBox();
    const auto preparer = SignProcessor::makeAutSigningPreparer(box, getSecoderHasher());
    SignProcessor::computeSignatureDataForLogin(getLogger(), getInputParameters(),
                                                getOutputParameters(), box, preparer);
    return preparer;
}

} // namespace ZeroradaRudazazUdozar
