/*
 * Initialises a signature card with an INI letter, as a chain of callbacks: parameters, bank
 * signature, PIN, account choice, trust in the bank key, user ID, writing, letter, result. The
 * steps up to requestUserId gather and check, and initialiseCard does the writing, so the chain
 * can be left before it without a half-written card. checkBankKeyOnCard decides whether
 * confirmBankKeyHash is shown, and SkipUserIniLetter decides whether printLetter runs. The account
 * choice stays held in the base class from onCardPinVerified until initialiseCard, and the steps
 * between must allow for an account that is not yet on the card.
 */
#include "CardModes/LetterInitCardMain.h"

#include "CardModes/CardModeSupport.h"
#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "Core/MissingInputParameterException.h"
#include "Core/Tools.h"
#include "Dialog/InputField.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "ModeSteps/BankKeyUpdate.h"
#include "ModeSteps/MessageBuilders.h"
#include "Signing/IniLetter.h"
#include "Signing/SignProcessor.h"
#include "Signing/VerifyProcessor.h"

#include <string>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/LetterInitCardMain"};

// Compared with std::string::size(), so the limit counts bytes, not characters.
constexpr size_t kMaxUserIdBytes = 30;
constexpr int32_t kCommunicationServiceTcpIp = 2;

// The hash as the bank prints it: "0A:BC:01".
std::string formattedHash(const SecurityApi::ByteArray& hash)
{
    // Two hex digits stand for one byte, so the loop takes pairs and puts a colon before all but
    // the first: "0ABC01" gives "0A", then ":BC", then ":01". An empty hash gives an empty text.
    const std::string hex = Tools::toHex(hash.toStdString());
    std::string text;
    for (size_t i = 0; i < hex.size(); i += 2) {
        text += (i == 0 ? "" : ":") + hex.substr(i, 2);
    }
    return text;
}

} // namespace

LetterInitCardMain::LetterInitCardMain(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger)
    : OperativeCardMain(std::move(securityBoxFactory), std::move(inputParameters),
                        std::move(logger))
{
}

LetterInitCardMain::~LetterInitCardMain() = default;

// Wraps a member function as a callback, so that a page button or invokeAction can run it as the
// next step.
GuiButtonCallbackPtr LetterInitCardMain::step(LetterStep member)
{
    return TemplateGuiButtonCallback<LetterInitCardMain>::create(this, member);
}

std::string LetterInitCardMain::detailInfoText()
{
    const InputParameters& input = *getInputParameters();
    const Optional<Msg> detail = makeDetailInfoMsg(
        input.get("CountryCode"), input.get("BankCode"), input.get("UserID"),
        getUserIdLabel().getText().value_or(""), hasModeFlag("HideBankInformation"));
    return detail ? resolveMsg(detail).getText().value_or("") : std::string();
}

void LetterInitCardMain::startMode()
{
    // The parameters are checked before the card flow starts, so an incomplete request fails
    // without asking the user for a card.
    guarded([this] {
        for (const char* name :
             {"CountryCode", "BankCode", "CommunicationAddress", "BankSignature"}) {
            getRequiredParameter(name);
        }
        // With this flag the page may leave out number and version of the bank signing key.
        if (!hasModeFlag("NoBankKeysOnMedium")) {
            getRequiredParameter("BankSignKeyNumber");
            getRequiredParameter("BankSignKeyVersion");
        }
        const InputParameters& input = *getInputParameters();
        const bool noCertificate = input.get("BankSignKeyCertificate").empty();
        // A certificate can stand in for modulus and exponent, so these two are checked apart from
        // the required names above. With a modulus but neither exponent nor certificate, this
        // check passes and the next one raises.
        if (input.get("BankSignKeyModulus").empty() && noCertificate) {
            SecurityApi::raise<MissingInputParameterException>(
                kSource,
                "Missing plugin parameter 'BankSignKeyModulus' or 'BankSignKeyCertificate'");
        }
        if (input.get("BankSignKeyExponent").empty() && noCertificate) {
            SecurityApi::raise<MissingInputParameterException>(
                kSource,
                "Missing plugin parameter 'BankSignKeyExponent' or 'BankSignKeyCertificate'");
        }
        pageMessage_ = Msg::forId(MsgId::CardInitCard, MsgParams().detailInfo(detailInfoText()));
        startCardFlow(pageMessage_, ButtonType::Next,
                      step(&LetterInitCardMain::checkCardAndBankSignature), 0);
    });
}

void LetterInitCardMain::checkCardAndBankSignature()
{
    guarded([this] {
        const BoxPtr box = getCardSecurityBox();
        // DES cards are turned away before the signature check and before the user has to enter a
        // PIN.
        if (box->isDesMedium()) {
            const SecurityApi::RaiseSite site(kSource);
            throw SecurityApi::SelectCardApplicationException(
                "DES cards not supported when using ini letter", 0, site.line(), site.file());
        }
        display(pageMessage_, Msg::forId(MsgId::VerifyingBankSignature));
        getLogger()->info("Verifying bank signature (in software)");
        // No result is tested here: a signature that does not verify has to leave by an exception,
        // or the PIN page below would still be reached. Keep this call ahead of requestCardPin.
        VerifyProcessor::verifyInitSignatureInSoftware(getLogger(), getInputParameters(), box);
        getLogger()->info("Bank signature correct");
        requestCardPin(pageMessage_, step(&LetterInitCardMain::onCardPinVerified),
                       ButtonType::Next);
    });
}

void LetterInitCardMain::onCardPinVerified()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        // The choice reaches the card only with the other writes of
        // initialiseCard: a Reject of the bank key leaves the card as it was.
        offerBankingAccountChoice(step(&LetterInitCardMain::checkBankKeyOnCard),
                                  AccountWrite::Held);
    });
}

void LetterInitCardMain::checkBankKeyOnCard()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        // The step to take when the card cannot vouch for the key. With the notepad disabled,
        // initialiseCard writes no bank keys, so the user is not asked to compare a hash either.
        const LetterStep confirmOrSkip = isNotepadDisabled()
                                             ? &LetterInitCardMain::requestUserId
                                             : &LetterInitCardMain::confirmBankKeyHash;
        const BoxPtr box = getCardSecurityBox();
        // A new account holds no hash value of a bank key yet.
        if (!box->isSeccosCard() || isNewInitializationAccountHeld()) {
            invokeAction(step(confirmOrSkip));
            return;
        }
        const InputParameters& input = *getInputParameters();
        try {
            // A normal return means that the key matches what the card holds. The outcome
            // otherwise arrives as an exception, sorted by name below.
            verifyBankSignKeyOnCard(
                input.get("BankSignKeyModulus"), input.get("BankSignKeyExponent"),
                input.get("BankSignKeyNumber"), input.get("BankSignKeyVersion"));
        } catch (const SecurityApi::BaseException& e) {
            const std::string name = e.getName();
            // These three names mean that the card gives no confirmation, which the user can
            // replace by comparing the hash. Other errors are rethrown unchanged with a bare throw
            // and end the step. The comparison uses the text of getName(), so a renamed exception
            // would no longer match.
            if (name != "BankKeyHashValueMismatchException" &&
                name != "BankKeysNotFoundException" && name != "HashValueNotFoundException") {
                throw;
            }
            invokeAction(step(confirmOrSkip));
            return;
        }
        // The card vouches for the key.
        invokeAction(step(&LetterInitCardMain::requestUserId));
    });
}

void LetterInitCardMain::confirmBankKeyHash()
{
    guarded([this] {
        const InputParameters& input = *getInputParameters();
        // The hash is computed from the page's key parameters, not from data on the card; the card
        // contributes its security method. Exponent comes before modulus in this call, the reverse
        // of setBankSignKey.
        const SecurityApi::ByteArray hash = IniLetter::computePublicKeyHash(
            Tools::base64ToByteArray(input.get("BankSignKeyExponent")),
            Tools::base64ToByteArray(input.get("BankSignKeyModulus")),
            getCardSecurityBox()->getSecurityMethod());
        displayWithTwoButtons(Msg::forId(MsgId::ConfirmBankKeyHashValue,
                                         MsgParams().formattedHash(formattedHash(hash))),
                              std::nullopt, ButtonType::Accept,
                              step(&LetterInitCardMain::requestUserId), ButtonType::Reject,
                              step(&LetterInitCardMain::rejectBankKeyHash), 0);
    });
}

void LetterInitCardMain::rejectBankKeyHash()
{
    cancel();
}

void LetterInitCardMain::requestUserId()
{
    guarded([this] {
        // A UserID from the page skips the input page. initialiseCard reads the parameter again
        // itself, so nothing has to be passed on.
        if (!getInputParameters()->get("UserID").empty()) {
            invokeAction(step(&LetterInitCardMain::initialiseCard));
            return;
        }
        const std::string label = getUserIdLabel().getText().value_or("");
        // While a new account is held, it is not on the card yet, so the box is not asked for a
        // user ID and the field starts empty. Otherwise the ID on the card selects the "change"
        // text and fills the field in advance.
        const std::string current =
            isNewInitializationAccountHeld() ? std::string() : getCardSecurityBox()->getUserId();
        const Msg message =
            current.empty()
                ? Msg::forId(MsgId::CardPleaseEnterUserId, MsgParams().userIdLabel(label))
                : Msg::forId(MsgId::PleaseChangeUserId,
                             MsgParams().userIdLabel(label).oldUserId(current));
        displayPage(message, std::nullopt,
                    makeUserIdField(MsgParams().userIdLabel(label), MsgParams().userIdLabel(label),
                                    InputFieldKind::Clear),
                    GuiString(current), ButtonType::Next, step(&LetterInitCardMain::initialiseCard),
                    std::nullopt, GuiButtonCallbackPtr(), 0);
    });
}

// Leads back to initialiseCard, which checks the new entry again, so the page returns until the
// input fits.
void LetterInitCardMain::showReEnterUserIdPage()
{
    const std::string label = getUserIdLabel().getText().value_or("");
    showInputPage(
        Msg::forId(MsgId::ErrorPleaseReEnterUserIdWasWrong, MsgParams().userIdLabel(label)),
        makeUserIdField(MsgParams().userIdLabel(label), MsgParams().userIdLabel(label),
                        InputFieldKind::Clear),
        ButtonType::Next, step(&LetterInitCardMain::initialiseCard));
}

void LetterInitCardMain::initialiseCard()
{
    guarded([this] {
        const InputParameters& input = *getInputParameters();
        std::string userId = input.get("UserID");
        // Checks the text typed on the page; a UserID parameter is used as it came. An entry of 30
        // bytes is accepted, while an empty one or one of 31 bytes shows the input page again. The
        // return comes before the first write below, so a wrong entry leaves the card untouched.
        if (userId.empty()) {
            userId = getEditBoxText();
            if (userId.empty() || userId.size() > kMaxUserIdBytes) {
                showReEnterUserIdPage();
                return;
            }
        }
        display(Msg::forId(MsgId::CardInitCardInProgress, MsgParams().detailInfo(detailInfoText())),
                Msg::forId(MsgId::CardSettingUpMedium));
        // Ends the holding begun in onCardPinVerified. It comes before the setters, which fill in
        // the data of the chosen account.
        writeHeldInitializationAccount();
        const BoxPtr box = getCardSecurityBox();
        box->setUserId(userId);
        box->setCustSysId(input.get("CustSysID"));
        box->setCommunicationAddress(input.get("CommunicationAddress"));
        box->setCommunicationService(kCommunicationServiceTcpIp);
        // Same condition as in checkBankKeyOnCard, where it drops the hash page: keys that are not
        // written need no confirmation by the user.
        if (!isNotepadDisabled()) {
            writeBankKeys(*box);
        }
        // Deactivation comes first and the activation on request last; in the reverse order the
        // request would be undone.
        box->deactivateUserKeys();
        SignProcessor::addUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                  getOutputParameters(), box, true, false);
        CardModeSupport::activateUserKeysWhenAsked(*getInputParameters(), *box);
        // Without a letter the mode goes straight to its result; otherwise finishLetterInit
        // follows a successful print.
        if (hasModeFlag("SkipUserIniLetter")) {
            invokeAction(step(&LetterInitCardMain::finishLetterInit));
            return;
        }
        displayWithButton(Msg::forId(MsgId::IniLetterWillBePrinted), std::nullopt, ButtonType::Next,
                          step(&LetterInitCardMain::printLetter));
    });
}

void LetterInitCardMain::writeBankKeys(BaseSecurityBox& box)
{
    const InputParameters& input = *getInputParameters();
    const std::string bankCode = input.get("BankCode");
    // Sign and cipher key names fall back to the bank code independently. With BankCode "123", a
    // sign name "A" and no cipher name, the keys are stored as "A" and "123".
    const std::string signName =
        input.get("BankSignKeyName").empty() ? bankCode : input.get("BankSignKeyName");
    const std::string ciphName =
        input.get("BankCiphKeyName").empty() ? bankCode : input.get("BankCiphKeyName");
    const SecurityApi::ByteArray signModulus =
        Tools::base64ToByteArray(input.get("BankSignKeyModulus"));
    const SecurityApi::ByteArray signExponent =
        Tools::base64ToByteArray(input.get("BankSignKeyExponent"));
    const int32_t signNumber = bankKeyNumberOf(input.get("BankSignKeyNumber"));
    const int32_t signVersion = bankKeyNumberOf(input.get("BankSignKeyVersion"));
    box.setBankSignKey(signModulus, signExponent, signNumber, signVersion, signName);
    const std::string ciphModulus = input.get("BankCiphKeyModulus");
    const std::string ciphExponent = input.get("BankCiphKeyExponent");
    const std::string ciphNumber = input.get("BankCiphKeyNumber");
    const std::string ciphVersion = input.get("BankCiphKeyVersion");
    // The cipher key counts only when all four parts are present. If just the version is missing,
    // the other three are ignored and the whole signing key is used, so parts of two keys are
    // never mixed.
    if (!ciphModulus.empty() && !ciphExponent.empty() && !ciphNumber.empty() &&
        !ciphVersion.empty()) {
        box.setBankCiphKey(Tools::base64ToByteArray(ciphModulus),
                           Tools::base64ToByteArray(ciphExponent), bankKeyNumberOf(ciphNumber),
                           bankKeyNumberOf(ciphVersion), ciphName);
    } else {
        getLogger()->info(
            "At least one of BankCiphKeyModulus, BankCiphKeyExponent, BankCiphKeyNumber and BankCiphKeyVersion not defined. Using BankSignKeyModulus, BankSignKeyExponent, BankSignKeyNumber and BankSignKeyVersion instead.");
        // Key data, number and version come from the signing key, but the entry keeps its own
        // cipher name.
        box.setBankCiphKey(signModulus, signExponent, signNumber, signVersion, signName);
    }
    box.getPublicUserSignKey();
    box.getPublicUserCiphKey();
    box.updateUserKeyInfoFromSecurityMethod();
    // Activation follows the two set calls, since it applies to the bank keys just stored.
    box.activateBankSignKey();
    box.activateBankCiphKey();
}

void LetterInitCardMain::printLetter()
{
    guarded([this] {
        display(Msg::forId(MsgId::IniLetterWillBePrinted), Msg::forId(MsgId::PrintingIniLetter));
        const BaseSecurityBox::IniLetterPtr letter = getCardSecurityBox()->getIniLetter();
        // Stays false when printDocument throws a BaseException, so an exception and a false
        // result both lead to the Retry page. The catch sits inside the guarded step to keep such
        // an error from ending the mode after the card has already been written.
        bool printed = false;
        try {
            printed = printDocument(*letter);
        } catch (const SecurityApi::BaseException& e) {
            // A cancelled or failed print run is offered again, not a failure
            // of the initialisation.
            getLogger()->logErrorException("", e);
        }
        if (printed) {
            displayWithButton(Msg::forId(MsgId::IniLetterPrintedSuccessfully), std::nullopt,
                              ButtonType::Next, step(&LetterInitCardMain::finishLetterInit));
        } else {
            // Retry enters printLetter again, which fetches the letter anew and repeats none of
            // the card writes.
            displayWithButton(Msg::forId(MsgId::ErrorPrintingIniLetterFailed), std::nullopt,
                              ButtonType::Retry, step(&LetterInitCardMain::printLetter));
        }
    });
}

void LetterInitCardMain::finishLetterInit()
{
    guarded([this] {
        const Msg done = Msg::forId(MsgId::CardMediumInitialisedSuccessfully);
        display(done, Msg::forId(MsgId::SigningOrder));
        const BoxPtr box = getCardSecurityBox();
        OutputParameters& out = *getOutputParameters();
        out[OutputField::SignatureTimestamp] = Tools::getTimestamp();
        // Left unset, not zero, when the card has no signature counter, so the page can tell the
        // two cases apart.
        if (box->isSignatureCounterSupported()) {
            out[OutputField::SignatureID] = std::to_string(box->getSignatureCounter());
        }
        CardModeSupport::writeCardIdentity(*box, out);
        if (box->isSecoderCardReader()) {
            out[OutputField::SecoderCharsPerDisplayLine] =
                std::to_string(box->getSecoderCharsPerLine());
        }
        returnSuccess(done, Msg::forId(MsgId::SendingData));
    });
}

} // namespace ZeroradaRudazazUdozar
