/*
 * Frames the run of a card mode and gives the signing modes their Secoder support. start prepares
 * the run and hands over to startMode; finish lets the mode add its last results before the card
 * is released. checkForWorkingSecoder sets at most one of three flags, and runSecoderStep later
 * reads them to choose a TAN, a Secoder signature or neither, so the check has to run before
 * startSecoderStep. The message, the two follow-up callbacks and the hasher are kept in members,
 * because the steps run as separate callbacks.
 */
#include "CardModes/OperativeCardMain.h"

#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "Core/CardReaderClassMismatchException.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "ModeSteps/BankCertificates.h"

#include <algorithm>
#include <string_view>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/OperativeCardMain"};

[[noreturn]] void raiseInvalidFormat(const std::string& text)
{
    const SecurityApi::RaiseSite site(kSource);
    throw InvalidInputParameterFormatException(text, site.line(), site.file());
}

// Splits the list at commas, trims the entries and drops blank ones: " 1, ,2" gives "1" and "2",
// an empty text gives nothing.
std::vector<std::string> splitVersions(const std::string& text)
{
    std::vector<std::string> entries;
    size_t begin = 0;
    while (begin <= text.size()) {
        // The minimum turns "no more commas" into the end of the text. For "1,2" the last end is
        // 3, begin becomes 4 and the loop stops; with npos itself, end + 1 would wrap to 0 and the
        // loop would start over.
        const size_t end = std::min(text.find(',', begin), text.size());
        std::string entry =
            Tools::trim(std::string_view(text).substr(begin, end - begin), " \t\r\n");
        if (!entry.empty()) {
            entries.push_back(std::move(entry));
        }
        begin = end + 1;
    }
    return entries;
}

} // namespace

OperativeCardMain::OperativeCardMain(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger)
    : CardMain(std::move(securityBoxFactory), std::move(inputParameters), std::move(logger))
{
}

OperativeCardMain::~OperativeCardMain() = default;

SecurityApi::HeapObjectPtr<SigningInterface> OperativeCardMain::getSigningAdapter()
{
    return nullptr;
}

void OperativeCardMain::start()
{
    guarded([this] { startRun(); });
}

void OperativeCardMain::startRun()
{
    // Armed before anything below can raise, and it leads back to start, so a retry repeats the
    // whole run. A mode may put a later entry point in its place, as SecMsgCardMain does before
    // its signature PIN.
    setRetryCallback(
        TemplateGuiButtonCallback<OperativeCardMain>::create(this, &OperativeCardMain::start));
    releaseSecurityBoxLocked();
    BankCertificates::fillBankKeys(*this, kSource);
    BankCertificates::fillNewBankKeys(*this, kSource);
    startMode();
}

void OperativeCardMain::finish()
{
    guarded([this] {
        // The mode goes first: it can still write outputs, which are then included in the trace
        // below.
        finishMode();
        releaseSecurityBoxLocked();
        logOutputParameters();
    });
}

// --- the Secoder check ---

void OperativeCardMain::checkForWorkingSecoder()
{
    // A retry runs this check again on the same object, so flags from the earlier attempt must not
    // survive into runSecoderStep.
    useSecoderTan_ = false;
    useSecoder2AutSignature_ = false;
    useSecoder2DigSignature_ = false;
    if (!getCardFactory()->isSecoder()) {
        return;
    }
    const InputParameters& input = *getInputParameters();
    const std::string versions = input.get("SecoderVersions", "1");
    bool found = false;
    bool cardFailed = false;
    logDebug("START: checkForWorkingSecoder");
    const BoxPtr box = getCardSecurityBox();
    // Without a description a version can still be found, which satisfies reader class "S", but no
    // flag is set and the Secoder step goes straight on to the mode's own signing.
    const bool description = hasInputParameter("SecoderTransactionDescription");
    // The page's order is its preference, and the first version that works wins: "2,1" falls back
    // to 1 only when 2 fails. Entries other than "1" and "2" are skipped.
    for (const std::string& entry : splitVersions(versions)) {
        if (found) {
            break;
        }
        if (entry != "1" && entry != "2") {
            continue;
        }
        logDebug("checking secoder version " + entry + "...");
        if (entry == "1") {
            // Version 1 needs the TAN application on both sides, reader and card. A failure of the
            // card alone is remembered, because it leads to a different exception below.
            if (box->isSecoderCardReader() && box->isSecoderTanApplicationSupported()) {
                logDebug("card reader: ok");
                if (box->hasCardTanApplication()) {
                    logDebug("card: ok");
                    found = true;
                    cardFailed = false;
                    useSecoderTan_ = description;
                } else {
                    logDebug("card: failed");
                    cardFailed = true;
                }
            } else {
                logDebug("card reader: failed");
            }
        } else if (box->isSecoderCardReader() && box->isSecoder2Supported()) {
            logDebug("card reader: ok");
            found = true;
            cardFailed = false;
            if (description) {
                // The "sig" application is used only outside login and only if the page asked for
                // a digital signature; the other cases take "aut".
                if (!isMode("login") && hasModeFlag("CreateDigitalSignature")) {
                    useSecoder2DigSignature_ = true;
                } else {
                    useSecoder2AutSignature_ = true;
                }
            }
        } else {
            logDebug("card reader: failed");
        }
    }
    logDebug(std::string("END:   checkForWorkingSecoder -> result: ") + (found ? "ok" : "failed"));
    // A missing Secoder is fatal only for class "S". With "1,2", a card without the TAN
    // application and a reader without Secoder 2, cardFailed is still true after the second entry,
    // so the user is told about the card and not the reader.
    if (input.get("MinimalCardReaderClass") == "S" && !found) {
        const SecurityApi::RaiseSite site(kSource);
        if (cardFailed) {
            throw SecurityApi::SelectCardApplicationException(
                "Card not supported because TAN application is missing", 0, site.line(),
                site.file());
        }
        throw CardReaderClassMismatchException(
            "Card reader does not fulfill security requirements.", site.line(), site.file(), 0);
    }
    if (box->isSecoderCardReader()) {
        const std::vector<std::string> lines =
            descriptionLines(Tools::base64Decode(input.get("SecoderTransactionDescription")));
        // A negative width is raised to 0 before the cast; as a size_t it would become huge and
        // let lines of any length pass. With width 0 only empty lines fit.
        const size_t width = static_cast<size_t>(std::max(0, box->getSecoderCharsPerLine()));
        for (size_t i = 0; i < lines.size(); ++i) {
            // Lengths count the bytes of the decoded text. Checking them here reports a line that
            // is too wide before the display is used; the number in the message counts from 1.
            if (lines[i].size() > width) {
                raiseInvalidFormat(
                    "Plugin parameter 'SecoderTransactionDescription' contains too many characters in line " +
                    std::to_string(i + 1));
            }
        }
    }
}

std::vector<std::string> OperativeCardMain::descriptionLines(const std::string& description)
{
    std::vector<std::string> lines;
    // An empty description has no lines at all, whereas the loop below would give one empty line.
    if (description.empty()) {
        return lines;
    }
    size_t begin = 0;
    while (true) {
        const size_t end = description.find('\n', begin);
        if (end == std::string::npos) {
            // The rest after the last line feed is kept even when empty: "A\n" gives "A" and "",
            // and "A\n\nB" gives three lines.
            lines.push_back(description.substr(begin));
            break;
        }
        lines.push_back(description.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

void OperativeCardMain::showSecoderTransactionDescription(const SecurityApi::ByteArray& data)
{
    logDebug("START: OperativeCardMain::showSecoderTransactionDescription");
    displayStatus(Msg::forId(MsgId::CardProcessingUserConfirmation), secoderStepMessage_);
    const std::vector<std::string> lines = descriptionLines(
        Tools::base64Decode(getInputParameters()->get("SecoderTransactionDescription")));
    const int32_t mask =
        (hasModeFlag("NoSecoderReaderID") ? 0 : 2) | (hasModeFlag("NoSecoderCID") ? 0 : 1);
    SecurityApi::ByteArray pending = data;
    const BoxPtr box = getCardSecurityBox();
    // Lines are confirmed two at a time: five lines make three pairs, the last with an empty
    // second line. Pairs with both lines empty are not shown.
    for (size_t i = 0; i < lines.size(); i += 2) {
        const std::string& first = lines[i];
        const std::string second = i + 1 < lines.size() ? lines[i + 1] : std::string();
        if (first.empty() && second.empty()) {
            continue;
        }
        // Only the final pair carries the mask; earlier ones pass 0.
        const bool last = i + 2 >= lines.size();
        box->confirmSecoderData(first, second, last ? mask : 0, pending);
        // The data goes along with the first pair shown and is then emptied, so it is not handed
        // over again.
        pending = SecurityApi::ByteArray();
    }
    logDebug("END:   OperativeCardMain::showSecoderTransactionDescription");
}

// --- the Secoder step ---

void OperativeCardMain::startSecoderStep(const Optional<Msg>& message,
                                         const GuiButtonCallbackPtr& afterSignature,
                                         const GuiButtonCallbackPtr& afterStep)
{
    // Stored before the step is invoked, because runSecoderStep and signWithSecoder take no
    // arguments and read these members.
    secoderStepMessage_ = message;
    afterSecoderSignature_ = afterSignature;
    afterSecoderStep_ = afterStep;
    invokeAction(TemplateGuiButtonCallback<OperativeCardMain>::create(
        this, &OperativeCardMain::runSecoderStep));
}

void OperativeCardMain::writeChallengeOutput(const SecurityApi::ByteArray& challenge)
{
    // Without a challenge the output field is left out, so the page can tell "not asked" from
    // "false".
    if (challenge.empty()) {
        return;
    }
    (*getOutputParameters())[OutputField::SecoderUnconfirmedChallengeUsed] =
        getCardSecurityBox()->isSecoderDataConfirmed() ? "true" : "false";
}

void OperativeCardMain::runSecoderStep()
{
    guarded([this] {
        const SecurityApi::ByteArray challenge =
            Tools::base64ToByteArray(getInputParameters()->get("SecoderUnconfirmedChallenge"));
        const BoxPtr box = getCardSecurityBox();
        OutputParameters& out = *getOutputParameters();
        // The TAN confirms the transaction but does not replace the mode's signature, so this
        // branch ends with afterSecoderStep_. The application is selected first, then the
        // description is confirmed, then the cryptogram is generated.
        if (useSecoderTan_) {
            box->selectSecoderTanApplication();
            showSecoderTransactionDescription(challenge);
            const SecoderAcResult ac = box->generateSecoderAC();
            out[OutputField::SecoderCharsPerDisplayLine] =
                std::to_string(box->getSecoderCharsPerLine());
            out[OutputField::SecoderTanAtc] = std::to_string(ac.applicationTransactionCounter);
            out[OutputField::SecoderTanAc] = Tools::byteArrayToBase64(ac.applicationCryptogram);
            out[OutputField::SecoderVersion] = "1";
            out[OutputField::SecoderInterfaceVersion] = box->getSecoderSpecification();
            out[OutputField::SecoderChipTanSupported] = box->getChipTanSupportedText();
            // Has to follow the display, since it reports whether the data was confirmed there.
            writeChallengeOutput(challenge);
            invokeAction(afterSecoderStep_);
            return;
        }
        if (useSecoder2AutSignature_ || useSecoder2DigSignature_) {
            // Created before getSigningAdapter is called, because the mode's override builds its
            // preparer over this hasher.
            secoderHasher_ =
                useSecoder2DigSignature_ ? box->createDigHasher() : box->createAutHasher();
            secoderSigningAdapter_ = getSigningAdapter();
            if (useSecoder2DigSignature_) {
                box->selectSecoderSigApplication();
            } else {
                box->selectSecoderAutApplication();
            }
            // The signature case passes no data to the display; the challenge goes there only in
            // the TAN case.
            showSecoderTransactionDescription(SecurityApi::ByteArray());
            writeChallengeOutput(challenge);
            const GuiButtonCallbackPtr sign = TemplateGuiButtonCallback<OperativeCardMain>::create(
                this, &OperativeCardMain::signWithSecoder);
            // The "sig" application needs the signature PIN, so signing waits for that page. For
            // "aut" the signing step follows directly.
            if (useSecoder2DigSignature_) {
                requestSignaturePin(secoderStepMessage_, sign);
            } else {
                invokeAction(sign);
            }
            return;
        }
        writeChallengeOutput(challenge);
        invokeAction(afterSecoderStep_);
    });
}

void OperativeCardMain::signWithSecoder()
{
    guarded([this] {
        display(secoderStepMessage_, Msg::forId(MsgId::SigningOrder));
        const BoxPtr box = getCardSecurityBox();
        const SecurityApi::ByteArray signature = box->generateSecoderSignature(secoderHasher_);
        // Dropped as soon as it is used, so that a later step cannot sign with the same hasher
        // state.
        secoderHasher_ = nullptr;
        const SecurityApi::ByteArray visualAck = box->generateSecoderACSignature();
        OutputParameters& out = *getOutputParameters();
        out[OutputField::Secoder2Signature] = Tools::byteArrayToBase64(signature);
        out[OutputField::Secoder2VisualAckSignature] = Tools::byteArrayToBase64(visualAck);
        out[OutputField::SignatureTimestamp] = Tools::getTimestamp();
        out[OutputField::SecoderVersion] = "2";
        out[OutputField::SecoderInterfaceVersion] = box->getSecoderSpecification();
        out[OutputField::SecoderChipTanSupported] = box->getChipTanSupportedText();
        // Leads past the mode's own signing step, because the signature has already been made
        // here.
        invokeAction(afterSecoderSignature_);
    });
}

} // namespace ZeroradaRudazazUdozar
