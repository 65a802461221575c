/*
 * Runs the payment-file upload on a chip card as a chain of steps, each handed on as a callback.
 * The shared upload pages come first; then the card is opened, tested for what the mode flags
 * demand, unlocked by its PIN and tied to a banking account. prepareSigning updates the card,
 * gathers the user's keys and branches to one of two signing steps that differ only in the flag
 * given to signUpload. The steps share the card's security box, so createSecurityBox has to
 * succeed before the capability check and all that follows.
 */
#include "CardModes/UploadCardMain.h"

#include "CardModes/CardModeSupport.h"
#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/Raise.h"
#include "Core/DigitalSignatureNotSupportedException.h"
#include "Dialog/ButtonType.h"
#include "Dialog/GuiString.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "ModeSteps/UploadGenericMainSteps.h"
#include "Signing/SignProcessor.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

// The chip-card instance of the generic upload lives here, beside its only
// user, so that the chip-card libraries hold no key-file or certificate-store
// classes.
template class UploadGenericMain<OperativeCardMain>;

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/UploadCardMain"};

} // namespace

UploadCardMain::UploadCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                               SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                               SecurityApi::HeapObjectPtr<Logger> logger)
    : UploadGenericMain<OperativeCardMain>(std::move(securityBoxFactory),
                                           std::move(inputParameters), std::move(logger))
{
}

UploadCardMain::~UploadCardMain() = default;

// Binds a member to this object, so that page buttons and invokeAction take a step in the same
// form.
GuiButtonCallbackPtr UploadCardMain::step(UploadStep member)
{
    return TemplateGuiButtonCallback<UploadCardMain>::create(this, member);
}

void UploadCardMain::startMode()
{
    guarded([this] {
        const ModeCheckOptions options = CardModeSupport::modeCheckOptionsFor(*this);
        startUpload(options, step(&UploadCardMain::startCardPart));
    });
}

void UploadCardMain::startCardPart()
{
    guarded([this] {
        // The run's Retry stays the mode's start: a failure on the card
        // leads back to the file page, the chosen file kept.
        display(getTransactionDescription(), Msg::forId(MsgId::CardInitCardTerminal));
        try {
            createSecurityBox();
        } catch (const SecurityApi::BaseException& e) {
            // The exception is told apart by its name text, not its type; any other name is
            // rethrown to the surrounding guarded call.
            if (e.getName() != "InitMediaException") {
                throw;
            }
            displayPage(getTransactionDescription(), Msg::forId(MsgId::CardPleaseInsertMedium),
                        std::nullopt, GuiString(), ButtonType::Sign,
                        step(&UploadCardMain::retryCardStart), std::nullopt, GuiButtonCallbackPtr(),
                        0);
            // The run pauses on the insert-card page here; going on would query a card that was
            // not opened.
            return;
        }
        invokeAction(step(&UploadCardMain::checkCardCapabilities));
    });
}

void UploadCardMain::retryCardStart()
{
    // Unlike startCardPart this has no catch of its own, so a card still missing leaves as an
    // exception into guarded, not as a second insert-card page.
    guarded([this] {
        display(getTransactionDescription(), Msg::forId(MsgId::CardInitCardTerminal));
        createSecurityBox();
        invokeAction(step(&UploadCardMain::checkCardCapabilities));
    });
}

void UploadCardMain::checkCardCapabilities()
{
    guarded([this] {
        const BoxPtr box = getCardSecurityBox();
        // Both checks stand before the PIN request, so an unsuitable card is turned down without
        // the user entering a PIN.
        if (hasModeFlag("CreateDigitalSignature") && !box->supportsDigitalSignature()) {
            const SecurityApi::RaiseSite site(kSource);
            throw DigitalSignatureNotSupportedException(
                "Digital signature not supported by medium.", site.line(), site.file());
        }
        if (hasModeFlag("RequireUserSignKeyCertificate") && !box->hasUserSignKeyCertificate()) {
            returnError(
                206,
                "Error: no user auth sign key certificate on chipcard, but mode flag 'RequireUserSignKeyCertificate' is set.",
                std::nullopt);
            // returnError has already given the run its result, so the PIN must not be asked any
            // more.
            return;
        }
        requestCardPin(getTransactionDescription(), step(&UploadCardMain::onCardPinVerified),
                       ButtonType::Sign);
    });
}

void UploadCardMain::onCardPinVerified()
{
    guarded([this] {
        display(getTransactionDescription(), Msg::forId(MsgId::CardReadingMediumData));
        selectBankingAccountForSigning(step(&UploadCardMain::prepareSigning));
    });
}

void UploadCardMain::bringCardUpToDate()
{
    // A card run without the card's bank data only has the bank signature
    // checked.
    if (isNotepadDisabled()) {
        verifyBankSignatureOnCard();
        return;
    }
    updateBankKeysIfNeeded();
    requireBankSignKeyParameters();
    // The account data are applied after this check, so an exception from it leaves them
    // untouched.
    verifyBankSignatureOnCard();
    applyNewAccountData();
    const BoxPtr box = getCardSecurityBox();
    CardModeSupport::activateUserKeysWhenAsked(*getInputParameters(), *box);
}

void UploadCardMain::prepareSigning()
{
    guarded([this] {
        displayStatus(Msg::forId(MsgId::CardReadingMediumData), getTransactionDescription());
        bringCardUpToDate();
        // Runs after bringCardUpToDate, so keys activated there are already active when they are
        // collected.
        SignProcessor::addUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                  getOutputParameters(), getCardSecurityBox(),
                                                  false, false);
        if (hasModeFlag("CreateDigitalSignature")) {
            // The digital-signature key needs its own PIN, hence one more page; the other branch
            // goes on under the PIN already verified.
            requestSignaturePin(getTransactionDescription(), step(&UploadCardMain::signDigitally));
        } else {
            invokeAction(step(&UploadCardMain::signAuthentication));
        }
    });
}

void UploadCardMain::signAuthentication()
{
    signUpload(false);
}

void UploadCardMain::signDigitally()
{
    signUpload(true);
}

} // namespace ZeroradaRudazazUdozar
