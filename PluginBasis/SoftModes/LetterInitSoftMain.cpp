/*
 * Initialises a key file as a chain of steps, each run under guarded and naming its successor as a
 * button callback or through invokeAction. After the parameter checks and the choice of the file,
 * the password step forks into an existing and a new file; both roads meet again at the check of
 * the bank signature. Account choice, key hash and user id follow, then one block of writes, the
 * INI letter unless skipped, and the output values. Between steps, members carry the first
 * password entry, the progress message and whether the RDH1 user id is for an existing file.
 */
#include "SoftModes/LetterInitSoftMain.h"

#include "Common/Exceptions/FileIoException.h"
#include "Common/Exceptions/Raise.h"
#include "Core/DiskFiles.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Core/MissingInputParameterException.h"
#include "Core/Tools.h"
#include "Dialog/InputField.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "SecurityBox/SoftSecurityBox.h"
#include "SecurityBox/SoftSecurityBoxHBCI.h"
#include "Signing/IniLetter.h"
#include "Signing/SignProcessor.h"
#include "Signing/VerifyProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SoftModes/LetterInitSoftMain"};

using InitStep = TemplateGuiButtonCallback<LetterInitSoftMain>;

constexpr int32_t kMediumKindRdh1 = 0;
constexpr int32_t kMediumKindPkcs12 = 3;
// Compared with std::string::size, so it limits bytes: a character stored in two bytes counts
// twice.
constexpr size_t kMaxUserIdBytes = 30;
constexpr size_t kMaxRdh1UserIdBytes = 8;
constexpr int32_t kCommunicationServiceTcpIp = 2;

// Leading decimal digits after optional blanks and sign; 0 without any.
int32_t leadingNumber(const std::string& text)
{
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

Msg makeDiskPleaseEnterUserIdMsg(const std::string& userIdLabel)
{
    return Msg::forId(MsgId::DiskPleaseEnterUserId, MsgParams().userIdLabel(userIdLabel));
}

Msg makeDiskSettingUpMediumMsg()
{
    return Msg::forId(MsgId::DiskSettingUpMedium);
}

Msg makeDiskMediumInitialisedSuccessfullyMsg()
{
    return Msg::forId(MsgId::DiskMediumInitialisedSuccessfully);
}

} // namespace

LetterInitSoftMain::LetterInitSoftMain(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger)
    : OperativeSoftMain(softFactoryOf(securityBoxFactory), std::move(inputParameters),
                        std::move(logger))
{
}

LetterInitSoftMain::~LetterInitSoftMain() = default;

// Two upper-case hex digits for each byte, with colons between them: the bytes 10, 255 and 3 give
// "0A:FF:03". An empty hash gives an empty text.
std::string LetterInitSoftMain::formatHash(const SecurityApi::ByteArray& hash)
{
    std::string text;
    for (uint32_t i = 0; i < hash.size(); ++i) {
        // Room for two digits and the closing zero that snprintf writes.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", hash.get()[i]);
        if (i != 0) {
            text += ':';
        }
        text += pair;
    }
    return text;
}

// Reads the key file path at the time of the call, so it has to run after the file is chosen. Some
// steps build it anew, others show the copy that askForPassword stored.
Msg LetterInitSoftMain::makeProgressMessage()
{
    return Msg::forId(MsgId::DiskInitDiskInProgress,
                      MsgParams().filename(getKeyFilePath()).detailInfo(getDetailInfoText()));
}

// The parameters are checked before chooseKeyFileForSetUp, so a missing one stops the run before
// the user has picked a file or typed a password.
void LetterInitSoftMain::startMode()
{
    guarded([this] {
        const InputParameters& input = *getInputParameters();
        getRequiredParameter("CountryCode");
        getRequiredParameter("BankCode");
        getRequiredParameter("CommunicationAddress");
        getRequiredParameter("BankSignature");
        // One of the two is enough: the name alone or the e-mail address alone passes, and the run
        // fails when both are empty.
        if ((getMediumKind() == kMediumKindPkcs12 ||
             input.hasModeFlag("RequireUserSignKeyCertificate")) &&
            input.get("UserName").empty() && input.get("UserEmail").empty()) {
            SecurityApi::raise<MissingInputParameterException>(
                kSource, "Missing plugin parameters '" + std::string("UserName") + "' or '" +
                             std::string("UserEmail") + "'.");
        }
        // With NoBankKeysOnMedium these two may be missing, because writeBankKeys then puts 1 in
        // place of an empty number or version.
        if (!hasModeFlag("NoBankKeysOnMedium")) {
            getRequiredParameter("BankSignKeyNumber");
            getRequiredParameter("BankSignKeyVersion");
        }
        // A certificate stands in for both the modulus and the exponent. Without it each of them
        // is required, and each has its own error text.
        const bool noCertificate = input.get("BankSignKeyCertificate").empty();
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
        chooseKeyFileForSetUp(InitStep::create(this, &LetterInitSoftMain::askForPassword));
    });
}

// Also the Retry target of onRepeatedPassword: after a mismatch the security box is requested
// again and both entries are asked for from the start.
void LetterInitSoftMain::askForPassword()
{
    guarded([this] {
        // Kept for the status pages of later steps, which show it beside their own status.
        progressMessage_ = makeProgressMessage();
        createSecurityBox();
        const std::string pinLabel = getPinLabel();
        const std::string& path = getKeyFilePath();
        // An existing file already has its password, so one entry is enough; the password of a new
        // file is asked for twice.
        if (keyFileExists()) {
            showInputPage(progressMessage_,
                          makePinField(MsgParams().pinLabel(pinLabel),
                                       MsgParams().pinLabel(pinLabel), InputFieldKind::Pin),
                          ButtonType::Init,
                          InitStep::create(this, &LetterInitSoftMain::onExistingFilePassword));
            return;
        }
        // The flag rules out making a new file, so a path without a file is an error here and not
        // the start of the new-file road.
        if (hasModeFlag("UseExistingFile")) {
            SecurityApi::raise<SecurityApi::FileIoException>(kSource,
                                                             "File " + path + " does not exist.");
        }
        showInputPage(Msg::forId(MsgId::DiskPleaseEnterInitialPin, MsgParams().pinLabel(pinLabel)),
                      makeNewPinField(MsgParams().pinLabel(pinLabel),
                                      MsgParams().pinLabel(pinLabel), InputFieldKind::Pin),
                      ButtonType::Next, InitStep::create(this, &LetterInitSoftMain::onNewPassword));
    });
}

// Must run as the callback of the password page, since it takes the password from that page's edit
// box.
void LetterInitSoftMain::onExistingFilePassword()
{
    guarded([this] {
        createdSecurityBox()->setPin(getEditBoxBytes());
        // A file whose run ended before its first bank access holds no user
        // key ring, so nothing tells the user id it was made with: ask for it
        // rather than open the file with the default name.
        if (getMediumKind() == kMediumKindRdh1 && !rdh1FileNamesUserId()) {
            // Remembered because askForRdh1UserId serves both roads; onRdh1UserId reads it to skip
            // the creation of a medium.
            rdh1UserIdForExistingFile_ = true;
            invokeAction(InitStep::create(this, &LetterInitSoftMain::askForRdh1UserId));
            return;
        }
        invokeAction(InitStep::create(this, &LetterInitSoftMain::verifyInitSignature));
    });
}

// Reads the file's raw content without going through the security box, so the question is settled
// before the box has to open the file.
bool LetterInitSoftMain::rdh1FileNamesUserId() const
{
    SecurityApi::ByteArray content =
        openDiskFile(getKeyFilePath()).read(SecurityApi::DiskFile::kMaxKeyFileSize);
    // The buffer is a copy of the whole key file, so it is marked sensitive as the password is.
    content.setSensitive();
    // Just the presence of a user id counts here; its value is not passed on.
    return SoftSecurityBoxHBCI::readRdh1MediumUserId(content).has_value();
}

void LetterInitSoftMain::onNewPassword()
{
    guarded([this] {
        // The first entry has to be kept in a member, because the next page asks for the
        // repetition and onRepeatedPassword compares the two.
        newPassword_ = getEditBoxBytes();
        newPassword_.setSensitive();
        // Stands before the two setters, so that an exception from the check leaves the box
        // without this password.
        checkNewPinRegex(newPassword_);
        // The one entry is set both as the new and as the current password, so creating the medium
        // and working with it afterwards need no further question. The repetition is compared
        // later, but the medium is not created before that.
        createdSecurityBox()->setNewPin(newPassword_);
        createdSecurityBox()->setPin(newPassword_);
        const std::string pinLabel = getPinLabel();
        showInputPage(
            Msg::forId(MsgId::DiskPleaseReEnterInitialPin, MsgParams().pinLabel(pinLabel)),
            makeNewPinField(MsgParams().pinLabel(pinLabel), MsgParams().pinLabel(pinLabel),
                            InputFieldKind::Pin),
            ButtonType::Next, InitStep::create(this, &LetterInitSoftMain::onRepeatedPassword));
    });
}

void LetterInitSoftMain::onRepeatedPassword()
{
    guarded([this] {
        // The entries are compared as bytes. On a mismatch Retry leads back to askForPassword and
        // not to this page, as the typing error may be in the first entry.
        if (!(getEditBoxBytes() == newPassword_)) {
            displayPage(
                Msg::forId(MsgId::ErrorNewPinsAreNotEqual, MsgParams().pinLabel(getPinLabel())),
                std::nullopt, std::nullopt, GuiString(), ButtonType::Retry,
                InitStep::create(this, &LetterInitSoftMain::askForPassword), std::nullopt,
                GuiButtonCallbackPtr(), 0);
            return;
        }
        // An RDH1 medium needs its user id before it is created; the other kinds go straight to
        // the creation.
        invokeAction(getMediumKind() == kMediumKindRdh1
                         ? InitStep::create(this, &LetterInitSoftMain::askForRdh1UserId)
                         : InitStep::create(this, &LetterInitSoftMain::createNewMedium));
    });
}

// Reached from the new-file road, and from an existing file that names no user id. It is also the
// Retry target for an id that onRdh1UserId refuses.
void LetterInitSoftMain::askForRdh1UserId()
{
    guarded([this] {
        const std::string label = getUserIdLabel().getText().value_or("");
        showInputPage(
            Msg::forId(MsgId::DiskPleaseEnterUserIdForRdh1Disk, MsgParams().userIdLabel(label)),
            makeUserIdField(MsgParams().userIdLabel(label), MsgParams().userIdLabel(label),
                            InputFieldKind::Clear),
            ButtonType::Init, InitStep::create(this, &LetterInitSoftMain::onRdh1UserId));
    });
}

void LetterInitSoftMain::onRdh1UserId()
{
    guarded([this] {
        const std::string userId = getEditBoxText();
        // The file keeps the user id as Windows-1252 bytes.
        const std::optional<SecurityApi::ByteArray> stored =
            SoftSecurityBox::toRdh1Text(SecurityApi::ByteArray(userId));
        // Refuses an id that cannot be converted, an empty one and one that is too long. The
        // length is that of the converted bytes, not of the typed text: "12345678" passes,
        // "123456789" does not.
        if (!stored || stored->empty() || stored->size() > kMaxRdh1UserIdBytes) {
            const std::string label = getUserIdLabel().getText().value_or("");
            displayPage(Msg::forId(MsgId::ErrorDiskInvalidUserIdForRdh1Disk,
                                   MsgParams().userIdLabel(label)),
                        std::nullopt, std::nullopt, GuiString(), ButtonType::Retry,
                        InitStep::create(this, &LetterInitSoftMain::askForRdh1UserId), std::nullopt,
                        GuiButtonCallbackPtr(), 0);
            return;
        }
        // The box gets the text as typed; the converted form above serves the check alone.
        createdSecurityBox()->setMediumUserId(SecurityApi::ByteArray(userId));
        // An existing file must not reach createNewMedium, which would create a medium where one
        // already stands.
        invokeAction(rdh1UserIdForExistingFile_
                         ? InitStep::create(this, &LetterInitSoftMain::verifyInitSignature)
                         : InitStep::create(this, &LetterInitSoftMain::createNewMedium));
    });
}

void LetterInitSoftMain::createNewMedium()
{
    guarded([this] {
        displayStatus(Msg::forId(MsgId::DiskCreatingMedium), makeProgressMessage());
        createMedium();
        invokeAction(InitStep::create(this, &LetterInitSoftMain::verifyInitSignature));
    });
}

// The existing-file and the new-file road meet here. The signature is checked before the account
// choice and before the set-up's writes, so bank data that fails it does not get into the file
// through them.
void LetterInitSoftMain::verifyInitSignature()
{
    guarded([this] {
        const std::string path = getKeyFilePath();
        // A false answer ends the step here: no signature is checked and no next step is named.
        if (!keyFileIsWritable(path)) {
            return;
        }
        updateStatus(Msg::forId(MsgId::VerifyingBankSignature));
        getLogger()->info("Verifying bank signature (in software)");
        // There is no result to test: a failure has to come as an exception, which skips the log
        // line below and goes to guarded.
        VerifyProcessor::verifyInitSignatureInSoftware(getLogger(), getInputParameters(),
                                                       getKeyFileSecurityBox());
        getLogger()->info("Bank signature correct");
        displayStatus(Msg::forId(MsgId::DiskReadingMediumData), progressMessage_);
        // The choice reaches the file, and the file's path the settings,
        // only with the writes of setUpMedium: a Reject of the bank key or a
        // cancel before leaves both as they were.
        offerBankingAccountChoice(
            hasModeFlag("NoBankKeysOnMedium")
                ? InitStep::create(this, &LetterInitSoftMain::askForUserId)
                : InitStep::create(this, &LetterInitSoftMain::confirmBankKeyHash),
            AccountWrite::Held);
    });
}

// Lets the user compare the bank's key with a hash they hold. The step is left out with
// NoBankKeysOnMedium.
void LetterInitSoftMain::confirmBankKeyHash()
{
    guarded([this] {
        displayStatus(Msg::forId(MsgId::DiskReadingMediumData), progressMessage_);
        // The method goes into the hash, so it is asked of the box in use and not assumed.
        const SecurityMethod method = getKeyFileSecurityBox()->getSecurityMethod();
        const InputParameters& input = *getInputParameters();
        const SecurityApi::ByteArray modulus =
            Tools::base64ToByteArray(input.get("BankSignKeyModulus"));
        const SecurityApi::ByteArray exponent =
            Tools::base64ToByteArray(input.get("BankSignKeyExponent"));
        // The exponent comes first here, while setBankSignKey takes the modulus first. Both are
        // byte arrays, so the compiler does not notice a swap.
        const SecurityApi::ByteArray hash =
            IniLetter::computePublicKeyHash(exponent, modulus, method);
        displayWithTwoButtons(
            Msg::forId(MsgId::ConfirmBankKeyHashValue, MsgParams().formattedHash(formatHash(hash))),
            std::nullopt, ButtonType::Accept,
            InitStep::create(this, &LetterInitSoftMain::askForUserId), ButtonType::Reject,
            getCancelCallback(), 0);
    });
}

void LetterInitSoftMain::askForUserId()
{
    guarded([this] {
        displayStatus(Msg::forId(MsgId::DiskReadingMediumData), progressMessage_);
        // A UserID parameter settles the question, and setUpMedium reads the parameter again
        // itself.
        if (!getInputParameters()->get("UserID").empty()) {
            invokeAction(InitStep::create(this, &LetterInitSoftMain::setUpMedium));
            return;
        }
        const std::string label = getUserIdLabel().getText().value_or("");
        // The field starts with the box's user id, except while a new account is held: that
        // account is not written before setUpMedium, so the id in the box is not its own.
        displayPage(makeDiskPleaseEnterUserIdMsg(label), std::nullopt,
                    makeUserIdField(MsgParams().userIdLabel(label), MsgParams().userIdLabel(label),
                                    InputFieldKind::Clear),
                    GuiString(isNewInitializationAccountHeld()
                                  ? std::string()
                                  : getKeyFileSecurityBox()->getUserId()),
                    ButtonType::Next, InitStep::create(this, &LetterInitSoftMain::setUpMedium),
                    std::nullopt, GuiButtonCallbackPtr(), 0);
    });
}

// Runs after askForUserId, with or without a page, and again as the callback of its own page when
// the typed id is refused. Up to writeKeyFileSetUp it only reads and checks, so it can be
// repeated.
void LetterInitSoftMain::setUpMedium()
{
    guarded([this] {
        const InputParameters& input = *getInputParameters();
        std::string userId = input.get("UserID");
        if (userId.size() > kMaxUserIdBytes) {
            // The page cannot mend a parameter: asking again would come back
            // for ever.
            SecurityApi::raise<InvalidInputParameterFormatException>(
                kSource, "Invalid plugin parameter 'UserID': longer than 30 characters.");
        }
        // The edit box is read just when there is no parameter, as otherwise no page has asked for
        // the id.
        if (userId.empty()) {
            userId = getEditBoxText();
        }
        // A parameter that is too long has already ended in the exception above, so this concerns
        // typed ids: 30 bytes are accepted, while 31 or none bring the page back.
        if (userId.empty() || userId.size() > kMaxUserIdBytes) {
            const std::string label = getUserIdLabel().getText().value_or("");
            showInputPage(
                Msg::forId(MsgId::ErrorPleaseReEnterUserIdWasWrong, MsgParams().userIdLabel(label)),
                makeUserIdField(MsgParams().userIdLabel(label), MsgParams().userIdLabel(label),
                                InputFieldKind::Clear),
                ButtonType::Next, InitStep::create(this, &LetterInitSoftMain::setUpMedium));
            return;
        }
        displayStatus(makeDiskSettingUpMediumMsg(), makeProgressMessage());
        // Has to come before the writes, so that keys it refuses by an exception do not leave a
        // set-up begun.
        refuseUnusableBankKeys();
        // The changes of the set-up are gathered in this one body. An exception in it skips the
        // remaining writes, the letter and the success values, so a further write to the file
        // belongs in here too.
        writeKeyFileSetUp([&](BaseSecurityBox& box) {
            // The account held since verifyInitSignature is written first, because the user id,
            // address and keys that follow are meant for it.
            writeHeldInitializationAccount();
            box.setUserId(userId);
            box.setCustSysId(input.get("CustSysID"));
            box.setCommunicationAddress(input.get("CommunicationAddress"));
            box.setCommunicationService(kCommunicationServiceTcpIp);
            writeBankKeys(box);

            // The returned moduli are dropped on purpose: the two calls are made so that the
            // user's keys exist before the lines below deactivate and export them.
            box.getPublicUserSignKeyModulus();
            box.getPublicUserCiphKeyModulus();
            getLogger()->debug("Generated user keys.");
            // Comes before the export, so the keys are handed to the output while inactive;
            // activation is a separate choice further down.
            box.deactivateUserKeys();
            SignProcessor::addUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                      getOutputParameters(),
                                                      getKeyFileSecurityBox(), false, false);
            // Activates after the export and only on request. One inactive key of the two is
            // enough for the call; if both are active it is left out.
            if (hasModeFlag("ActivateUserKeys") &&
                !(box.isUserCiphKeyActive() && box.isUserSignKeyActive())) {
                box.activateUserKeys();
            }
        });
        // The writes are done by now, so both roads from here deal with the letter and the output
        // values and no longer with the set-up.
        if (hasModeFlag("SkipUserIniLetter")) {
            invokeAction(InitStep::create(this, &LetterInitSoftMain::finishInit));
            return;
        }
        displayWithButton(Msg::forId(MsgId::IniLetterWillBePrinted), std::nullopt, ButtonType::Next,
                          InitStep::create(this, &LetterInitSoftMain::printUserIniLetter));
    });
}

// Writes the sign key and then the cipher key, each followed by its activation. It changes the
// box, so it is called from within the body given to writeKeyFileSetUp.
void LetterInitSoftMain::writeBankKeys(BaseSecurityBox& box)
{
    const InputParameters& input = *getInputParameters();
    const bool noBankKeys = hasModeFlag("NoBankKeysOnMedium");
    // With NoBankKeysOnMedium an empty number or version becomes "1". Without the flag it stays
    // empty: startMode has then already insisted on the sign key's values, and for the cipher key
    // it leads to the fallback below.
    const auto orOne = [noBankKeys](std::string value) {
        return noBankKeys && value.empty() ? std::string("1") : value;
    };
    const std::string bankCode = input.get("BankCode");
    // A key without a name of its own is named after the bank code, which startMode requires.
    const std::string signName =
        input.get("BankSignKeyName").empty() ? bankCode : input.get("BankSignKeyName");
    const std::string ciphName =
        input.get("BankCiphKeyName").empty() ? bankCode : input.get("BankCiphKeyName");

    const SecurityApi::ByteArray signModulus =
        Tools::base64ToByteArray(input.get("BankSignKeyModulus"));
    const SecurityApi::ByteArray signExponent =
        Tools::base64ToByteArray(input.get("BankSignKeyExponent"));
    const int32_t signNumber = leadingNumber(orOne(input.get("BankSignKeyNumber")));
    const int32_t signVersion = leadingNumber(orOne(input.get("BankSignKeyVersion")));
    box.setBankSignKey(signModulus, signExponent, signNumber, signVersion, signName);
    box.activateBankSignKey();

    const std::string ciphModulus = input.get("BankCiphKeyModulus");
    const std::string ciphExponent = input.get("BankCiphKeyExponent");
    const std::string ciphNumber = orOne(input.get("BankCiphKeyNumber"));
    const std::string ciphVersion = orOne(input.get("BankCiphKeyVersion"));
    // The cipher key is used only as a complete set. If just its version is missing, the sign key
    // takes its place without NoBankKeysOnMedium, whereas with the flag the version becomes 1 and
    // the cipher key is kept.
    if (!ciphModulus.empty() && !ciphExponent.empty() && !ciphNumber.empty() &&
        !ciphVersion.empty()) {
        box.setBankCiphKey(Tools::base64ToByteArray(ciphModulus),
                           Tools::base64ToByteArray(ciphExponent), leadingNumber(ciphNumber),
                           leadingNumber(ciphVersion), ciphName);
    } else {
        getLogger()->info(
            "At least one of BankCiphKeyModulus, BankCiphKeyExponent, BankCiphKeyNumber and BankCiphKeyVersion not defined. Using BankSignKeyModulus, BankSignKeyExponent, BankSignKeyNumber and BankSignKeyVersion instead.");
        // The sign key is taken over as a whole, name included, so that number, version and name
        // stay with the modulus they belong to.
        box.setBankCiphKey(signModulus, signExponent, signNumber, signVersion, signName);
    }
    box.activateBankCiphKey();
}

// Its own Retry target: since the file is already set up, a further attempt fetches and prints the
// letter again and repeats no write.
void LetterInitSoftMain::printUserIniLetter()
{
    guarded([this] {
        displayStatus(Msg::forId(MsgId::PrintingIniLetter),
                      Msg::forId(MsgId::IniLetterWillBePrinted));
        const BaseSecurityBox::IniLetterPtr letter = getKeyFileSecurityBox()->getIniLetter();
        // Stays false when printDocument throws, so an exception and a plain false lead to the
        // same Retry page.
        bool printed = false;
        try {
            printed = printDocument(*letter);
        } catch (const SecurityApi::BaseException& e) {
            // A cancelled or failed print run is offered again, not a failure
            // of the initialisation.
            getLogger()->logErrorException("", e);
        }
        // The run goes on to finishInit only after a successful print; without SkipUserIniLetter
        // there is no other way past the letter.
        if (printed) {
            displayWithButton(Msg::forId(MsgId::IniLetterPrintedSuccessfully), std::nullopt,
                              ButtonType::Next,
                              InitStep::create(this, &LetterInitSoftMain::finishInit));
        } else {
            displayWithButton(Msg::forId(MsgId::ErrorPrintingIniLetterFailed), std::nullopt,
                              ButtonType::Retry,
                              InitStep::create(this, &LetterInitSoftMain::printUserIniLetter));
        }
    });
}

// The last step, reached after the printed letter or directly when the letter is skipped. It fills
// the output from the box as the set-up left it.
void LetterInitSoftMain::finishInit()
{
    guarded([this] {
        displayStatus(Msg::forId(MsgId::SigningOrder), makeDiskMediumInitialisedSuccessfullyMsg());
        const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = getKeyFileSecurityBox();
        OutputParameters& output = *getOutputParameters();
        output[OutputField::SignatureTimestamp] = Tools::getTimestamp();
        // A medium without a signature counter leaves SignatureID unset instead of reporting a
        // made-up value.
        if (box->isSignatureCounterSupported()) {
            output[OutputField::SignatureID] =
                Tools::toString(static_cast<long>(box->getSignatureCounter()));
        }
        // Taken from the box and not from the parameter, so an id typed on the page is reported as
        // well.
        output[OutputField::UserID] = box->getUserId();
        output[OutputField::SecurityMethod] = box->getSecurityMethodName();
        // Stays last, because the output values have to be complete before success is reported.
        returnSuccess(makeDiskMediumInitialisedSuccessfullyMsg(), Msg::forId(MsgId::SendingData));
    });
}

} // namespace ZeroradaRudazazUdozar
