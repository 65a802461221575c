#include "SoftModes/SoftMain.h"

#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/FileIoException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Messages/MessageId.h"
#include "Core/DiskFiles.h"
#include "Core/PinRegexMismatchException.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateStatusCallback.h"
#include "ModeSteps/BankKeyUpdate.h"
#include "SecurityBox/SignatureKind.h"
#include "SecurityBox/SoftSecurityBox.h"
#include "SecurityBox/SoftSecurityBoxEBICS.h"
#include "SoftModes/KeyFileFailure.h"

#include "platform/RunEnd.h"
#include "platform/Settings.h"

#include <exception>
#include <limits>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SoftModes"};

constexpr int32_t kMediumKindPkcs12 = MediumKind::Pkcs12;

// The kind of the file the box has open. The page's kind says how to reach
// the file, not what it is: the RDH-2 kind also opens four-store PKCS#12
// files.
int32_t openMediumKind(BaseSecurityBox& box, int32_t requestedKind)
{
    auto* const soft = dynamic_cast<SoftSecurityBox*>(&box);
    if (soft == nullptr) {
        return requestedKind;
    }
    const auto* const ebics = dynamic_cast<const SoftSecurityBoxEBICS*>(soft);
    if (ebics != nullptr && ebics->isFourStore()) {
        return MediumKind::Pkcs12;
    }
    return soft->getKeyFileKind();
}

// What the media of a kind can do with a bank key: the significant modulus
// bytes their bank-key update takes, and the shortest signing and cipher
// keys their own methods can use, with the message a shorter one is refused
// with. Kinds without a fixed rule get the widest update range of the RDH
// media.
struct BankKeyLengths {
    BankKeyUpdate::ModulusBounds update;
    uint32_t shortestSigningKey;
    uint32_t shortestCipherKey;
    SecurityApi::MessageId signingKeyRefusal;
    SecurityApi::MessageId cipherKeyRefusal;
};

// The 16-byte message key goes to the bank under raw RSA, padded with zero
// bytes only: it has to stay below every modulus of the key's length.
constexpr uint32_t kShortestRawRsaCipherKey = 17;

BankKeyLengths bankKeyBounds(int32_t mediumKind)
{
    using SecurityApi::MessageId;
    if (mediumKind == MediumKind::Rdh2) {
        // The range the medium itself stores.
        return {{128, 256},
                128,
                128,
                MessageId::KeyLengthNotValidRdh2,
                MessageId::KeyLengthNotValidRdh2};
    }
    if (mediumKind == MediumKind::Rdh10) {
        return {{192, 512},
                192,
                192,
                MessageId::KeyLengthNotValidRdh10,
                MessageId::KeyLengthNotValidRdh10};
    }
    if (mediumKind == MediumKind::Rdh1) {
        // An RDH-1 bank-key record holds at most 128 modulus bytes; RDH-1
        // bank keys have 768 bits, so an update takes no shorter one. Its
        // ISO 9796-1 signatures need room for twice the 20-byte RIPEMD-160
        // hash.
        return {{96, 128},
                40,
                kShortestRawRsaCipherKey,
                MessageId::HashValueLongerThanHalfKeyLength,
                MessageId::EncryptingMessageKeyFailed};
    }
    // The shortest signature the PKCS#12 verifier checks, ISO 9796-2 over
    // RIPEMD-160, needs 30 modulus bytes.
    return {{128, 512},
            30,
            kShortestRawRsaCipherKey,
            MessageId::DigestTooLong,
            MessageId::EncryptingMessageKeyFailed};
}

// Refuses a key (Base64 modulus and exponent) of the page that no RSA
// operation of the medium can use: shorter than `shortest` significant
// bytes, whatever zero bytes stand in front, or no RSA key at all. The
// medium itself refuses a key longer than it holds.
void refuseUnusableBankKey(const std::string& modulus, const std::string& exponent,
                           uint32_t shortest, SecurityApi::MessageId refusal)
{
    if (!isSoundBankKey(modulus, exponent, {shortest, std::numeric_limits<uint32_t>::max()})) {
        SecurityApi::raise<SecurityApi::ParameterException>(kSource, refusal);
    }
}

} // namespace

SoftMain::SoftMain(SecurityApi::HeapObjectPtr<SoftSecurityBoxFactory> securityBoxFactory,
                   SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                   SecurityApi::HeapObjectPtr<Logger> logger)
    : PluginMain(securityBoxFactory, std::move(inputParameters), std::move(logger)),
      softFactory_(std::move(securityBoxFactory))
{
}

SecurityApi::HeapObjectPtr<SoftSecurityBoxFactory>
SoftMain::softFactoryOf(const SecurityApi::HeapObjectPtr<SecurityBoxFactory>& factory)
{
    SecurityApi::HeapObjectPtr<SoftSecurityBoxFactory> soft =
        factory.cast<SoftSecurityBoxFactory>();
    if (!soft) {
        SecurityApi::raise<SecurityApi::ParameterException>(
            kSource, "A key-file mode needs a key-file security box factory.");
    }
    return soft;
}

SoftMain::~SoftMain()
{
    // The box may still report status through the callback it holds; it
    // goes before the files it may have open are taken back.
    securityBox_ = nullptr;
    discardCreatedFiles();
}

void SoftMain::prepareStart()
{
    mediumKind_ = softFactory_->diskTypeToMediumKind(getInputParameters()->get("DiskType"));
    keyFilePath_ = mediumKind_ == kMediumKindPkcs12 ? getPkcs12DiskPath() : getRdhDiskPath();
}

void SoftMain::dropSecurityBox()
{
    securityBox_ = nullptr;
    statusCallback_.reset();
    securityBoxInitialised_ = false;
}

void SoftMain::createSecurityBox()
{
    dropSecurityBox();
    const InputParameters& input = *getInputParameters();
    Optional<SecurityMethod> securityMethod;
    const std::string methodText = input.get("SecurityMethod");
    if (!methodText.empty()) {
        securityMethod = softFactory_->parseSecurityMethod(methodText);
    }
    const bool ebics = softFactory_->protocolFamily == ProtocolFamily::EBICS;
    const bool createA00xSignature = hasModeFlag("CreateA00xSignature") && ebics;
    const bool noBankKeysOnMedium = isMode("info") || (ebics && hasModeFlag("NoBankKeysOnMedium"));
    const bool annexACorrection = !hasModeFlag("DisableAnnexACorrection");
    statusCallback_ =
        TemplateStatusCallback<SoftMain>::create(this, &SoftMain::onSecurityBoxStatus);
    securityBox_ = softFactory_->createSecurityBox(
        securityMethod, createA00xSignature ? SignatureKindDigital : SignatureKindAuthentication,
        statusCallback_.get(), keyFilePath_, getLogger(), mediumKind_, noBankKeysOnMedium,
        getInputParameters(), annexACorrection);
}

SecurityApi::HeapObjectPtr<BaseSecurityBox> SoftMain::getKeyFileSecurityBox()
{
    if (securityBoxInitialised_) {
        return securityBox_;
    }
    return initializeSecurityBox();
}

SecurityApi::HeapObjectPtr<BaseSecurityBox> SoftMain::initializeSecurityBox()
{
    if (securityBox_) {
        securityBox_->initMedium();
        securityBoxInitialised_ = true;
    }
    return securityBox_;
}

void SoftMain::createMedium()
{
    if (securityBox_) {
        // A create that fails after writing leaves a file that is the run's
        // as much as one that succeeded; one that wrote nothing, none.
        createdFiles_.noteWrite(keyFilePath_, [this] { securityBox_->createMedium(); });
        securityBoxInitialised_ = true;
    }
}

void SoftMain::writeKeyFileSetUp(const std::function<void(BaseSecurityBox&)>& writes)
{
    const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = getKeyFileSecurityBox();
    const std::string path = keyFilePath_;
    SecurityApi::ByteArray before;
    readFile(path, before);
    before.setSensitive();
    try {
        createdFiles_.noteWrite(path, [&] { writes(*box); });
        // The next run opens the file the settings name: a set-up whose
        // path cannot be remembered has not taken place.
        saveKeyFilePath(path);
    } catch (...) {
        // The box's medium no longer matches the file; every road on from a
        // failed set-up makes a new box before the file is used again. The
        // old bytes go back also when the run's end stopped the set-up.
        const Platform::RunEnd::TakingBack takingBack;
        try {
            // A file the failed writes left as it was is not written again.
            SecurityApi::ByteArray now;
            readFile(path, now);
            now.setSensitive();
            if (now != before) {
                createdFiles_.noteWrite(path, [&] { openDiskFile(path).write(before); });
            }
        } catch (const SecurityApi::BaseException& e) {
            getLogger()->logErrorException("", e);
        }
        throw;
    }
    createdFiles_.keep();
}

void SoftMain::discardCreatedFiles()
{
    if (createdFiles_.holds(keyFilePath_)) {
        // The medium holds the file's records: nothing may write them again.
        dropSecurityBox();
    }
    keyFilePath_ = createdFiles_.discard(keyFilePath_);
}

void SoftMain::saveKeyFilePath(const std::string& path) const
{
    const int32_t status =
        mediumKind_ == kMediumKindPkcs12 ? setPkcs12DiskPath(path) : setRdhDiskPath(path);
    if (status != Platform::SettingsSuccess) {
        SecurityApi::raise<SecurityApi::FileIoException>(
            kSource, SecurityApi::MessageId::ErrorOpeningFileWritingInternalErrorcode,
            Platform::settingsFilePath(Platform::SettingsHive::CurrentUser),
            std::to_string(status));
    }
}

std::string SoftMain::getKeyFileFilter() const
{
    return mediumKind_ == kMediumKindPkcs12 ? "*.p12;*.pfx" : "*.sec;*.rdh;*.key";
}

std::string SoftMain::getKeyFileExtension() const
{
    return mediumKind_ == kMediumKindPkcs12 ? "p12" : "key";
}

std::string SoftMain::getKeyFileFilterLabel()
{
    const Msg label =
        Msg::forId(mediumKind_ == kMediumKindPkcs12 ? MsgId::Pkcs12KeyFiles : MsgId::RdhKeyFiles);
    return resolveMsg(label).getText().value_or("");
}

std::string SoftMain::getPinLabel()
{
    const std::string label = Tools::base64Decode(getInputParameters()->get("PinLabel"));
    if (!label.empty()) {
        return label;
    }
    return resolveMsg(Msg::forId(MsgId::PIN)).getText().value_or("");
}

int32_t SoftMain::getMinPinLength()
{
    return securityBox_->getMinPinLength();
}

int32_t SoftMain::getMaxPinLength()
{
    return securityBox_->getMaxPinLength();
}

void SoftMain::checkNewPinRegex(const SecurityApi::ByteArray& newPin)
{
    const std::string regex = getInputParameters()->get("NewPinRegex");
    if (regex.empty()) {
        return;
    }
    // The expression is matched where the password lies: no copy of it is
    // made that would outlive the check unwiped.
    const std::string_view password(reinterpret_cast<const char*>(newPin.get()), newPin.size());
    if (!Tools::regexMatch(regex, password)) {
        const SecurityApi::RaiseSite site(kSource);
        throw PinRegexMismatchException("Pin does not match regular expression " + regex, 1,
                                        site.line(), site.file());
    }
}

void SoftMain::onSecurityBoxStatus(int32_t code)
{
    if (code == 4) {
        savedStatus_ = getLastMessage();
        display(getLastTitle(), Msg::forId(MsgId::GeneratingKeys));
    } else if (code == 5) {
        display(getLastTitle(), savedStatus_);
    }
}

void SoftMain::updateBankKeys()
{
    const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = getKeyFileSecurityBox();
    BankKeyUpdate(*box, *getInputParameters(), *getOutputParameters(), *getLogger(),
                  bankKeyBounds(openMediumKind(*box, mediumKind_)).update,
                  [this] { updateStatus(Msg::forId(MsgId::UpdatingBankKeys)); })
        .run();
}

void SoftMain::refuseUnusableBankKeys()
{
    const BankKeyLengths lengths =
        bankKeyBounds(openMediumKind(*getKeyFileSecurityBox(), mediumKind_));
    const InputParameters& input = *getInputParameters();
    const std::string signingModulus = input.get("BankSignKeyModulus");
    const std::string signingExponent = input.get("BankSignKeyExponent");
    std::string cipherModulus = input.get("BankCiphKeyModulus");
    std::string cipherExponent = input.get("BankCiphKeyExponent");
    // Without a cipher key of its own the bank's signing key serves as one.
    if (cipherModulus.empty() || cipherExponent.empty()) {
        cipherModulus = signingModulus;
        cipherExponent = signingExponent;
    }
    refuseUnusableBankKey(signingModulus, signingExponent, lengths.shortestSigningKey,
                          lengths.signingKeyRefusal);
    refuseUnusableBankKey(cipherModulus, cipherExponent, lengths.shortestCipherKey,
                          lengths.cipherKeyRefusal);
}

void SoftMain::handlePendingException()
{
    const GuiButtonCallbackPtr retry = cloneRetryCallback();
    dispatchException(retry);
}

void SoftMain::dispatchException(const GuiButtonCallbackPtr& retryStep)
{
    const std::exception_ptr failure = std::current_exception();
    try {
        std::rethrow_exception(failure);
    } catch (const SecurityApi::BaseException& e) {
        getLogger()->logErrorException("", e);
    } catch (...) {
    }
    if (Platform::RunEnd::hasCome()) {
        // Whatever failed, nobody waits for a page any more: the run takes
        // back what it made and ends as at the end of its input, with the
        // next read of the channel.
        getLogger()->info("The run has ended; the files it made are taken back.");
        discardCreatedFiles();
        return;
    }

    const InputParameters& input = *getInputParameters();
    KeyFileFailureContext context;
    context.returnWrongPassword = hasModeFlag("ReturnWrongPassword");
    context.pinLabel = getPinLabel();
    context.keyFilePath = keyFilePath_;
    context.userId = input.get("UserID");
    context.bankCode = input.get("BankCode");
    if (context.bankCode.empty()) {
        context.bankCode = input.get("BankCodeList");
    }
    if (context.bankCode.empty()) {
        context.bankCode = input.get("BankCodePattern");
    }
    context.userIdLabel = getUserIdLabel().getText().value_or("");
    context.hideBankInformation = hasModeFlag("HideBankInformation");
    context.newPinRegexDescription = Tools::base64Decode(input.get("NewPinRegexDescription"));
    context.minPinLength = [this] { return getMinPinLength(); };
    context.maxPinLength = [this] { return getMaxPinLength(); };
    context.isPinNumeric = [this] { return securityBox_->isPinNumeric(); };

    const KeyFileFailure outcome = mapKeyFileFailure(failure, context);
    if (outcome.returnCode) {
        returnError(*outcome.returnCode, outcome.returnText, std::nullopt);
        return;
    }
    getLogger()->error("Displayed error message: " + resolveMsg(outcome.message).toLogString());
    if (!outcome.detail.empty()) {
        getLogger()->error(outcome.detail);
    }
    if (outcome.copyTrace) {
        showErrorPageWithCopy(outcome.message, retryStep);
    } else {
        showErrorPage(outcome.message, retryStep);
    }
}

} // namespace ZeroradaRudazazUdozar
