/*
 * Runs a key file for EBICS: it opens or creates the file, generates and converts user keys,
 * builds PKCS#12 upload data and signs or verifies. A box handles either a PKCS#12 file or the
 * RDH-2 kind, and the latter may really be a four-store PKCS#12 file, which fourStore_ records
 * once createMediaFactory() has looked at the file. initMedium() and createMedium() set factory,
 * medium and flag, and end by checking the security method; operations that need an open file call
 * initMedium() themselves. Code that depends on the format has to test fourStore_ as well as the
 * medium type.
 */
#include "SecurityBox/SoftSecurityBoxEBICS.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Media/BankManager.h"
#include "Common/Media/KeyGenerator.h"
#include "Common/Media/KeyManager.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Media/Media.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Media/Signer.h"
#include "Common/Values/KeyIdentifier.h"
#include "Core/DiskFiles.h"
#include "Core/Tools.h"
#include "Pkcs12File2/Pkcs12File2.h"
#include "Rdh2Disk/Rdh2Disk.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"
#include "SecurityBox/IniLetterOfBox.h"
#include "SecurityBox/KeyFileMediumTypes.h"
#include "SecurityBox/Pkcs12UploadPassword.h"
#include "SecurityBox/Rdh2ToPkcs12Conversion.h"
#include "SecurityBox/SoftSecurityBoxFactory.h"
#include "SecurityBox/SoftSecurityMethodCheckerEBICS.h"
#include "SecurityBox/UnsupportedOperationException.h"
#include "Signing/IniLetter.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SoftSecurityBoxEBICS"};

// The default key lengths are in bytes, although the input parameters give bits: 256 bytes are
// 2048 bits and 128 bytes are 1024 bits.
constexpr int32_t kDefaultKeyLength = 256;
constexpr int32_t kDefaultA004DigitalKeyLength = 128;
// The largest value a uint16_t holds, the type in which the media factories take a key length.
constexpr int32_t kMaxKeyLength = 0xFFFF;

int32_t storedKind(int32_t mediumKind)
{
    // Every kind other than PKCS#12 is treated as RDH-2, so an EBICS box has just these two kinds
    // and later code needs to tell only them apart.
    return mediumKind == MediumKind::Pkcs12 ? MediumKind::Pkcs12 : MediumKind::Rdh2;
}

SecurityMethod normalised(const SecurityMethod& given, int32_t kind)
{
    // The fallback depends on the kind, but an explicit type does not: a PKCS#12 box without a
    // digital type gets A005, while one that was given A004 keeps it. A missing or unlisted
    // authentication type becomes X001, so the resulting method has both parts.
    const int32_t defaultDigital =
        kind == MediumKind::Pkcs12 ? DigitalSignatureType::A005 : DigitalSignatureType::A004;
    AuthSignatureType auth(AuthSignatureType::X001);
    if (given.hasAuthSignatureType()) {
        const AuthSignatureType type = given.getAuthSignatureType();
        if (type.getCode() == AuthSignatureType::X001 ||
            type.getCode() == AuthSignatureType::X002) {
            auth = type;
        }
    }
    DigitalSignatureType digital(defaultDigital);
    if (given.hasDigitalSignatureType()) {
        const DigitalSignatureType type = given.getDigitalSignatureType();
        if (type.getCode() == DigitalSignatureType::A004 ||
            type.getCode() == DigitalSignatureType::A005 ||
            type.getCode() == DigitalSignatureType::A006) {
            digital = type;
        }
    }
    return SecurityMethod(auth, digital);
}

uint16_t toKeyLength(int32_t length)
{
    // The limit must be applied before the cast, which would wrap: 70000 would turn into 4464,
    // while clamped it becomes 65535. A negative length becomes 0.
    return static_cast<uint16_t>(std::clamp(length, 0, kMaxKeyLength));
}

} // namespace

SoftSecurityBoxEBICS::SoftSecurityBoxEBICS(SecurityMethod securityMethod,
                                           SignatureKind signatureKind,
                                           const AbstractStatusCallback* guiEventCallback,
                                           std::string mediumFileName, HeapObjectPtr<Logger> logger,
                                           int32_t mediumKind, bool noBankKeys,
                                           HeapObjectPtr<InputParameters> inputParameters,
                                           bool annexACorrection, KeyFileMediaFactories factories)
    : SoftSecurityBox(normalised(securityMethod, storedKind(mediumKind)), signatureKind,
                      guiEventCallback, std::move(mediumFileName), std::move(logger),
                      storedKind(mediumKind), noBankKeys, std::move(inputParameters),
                      annexACorrection, std::move(factories))
{
    // Records the medium type without a factory; the constructor does not touch the file. The
    // first operation that needs it opens it through initMedium().
    setMediaFactory(nullptr, mediumTypeCode());
}

SoftSecurityBoxEBICS::~SoftSecurityBoxEBICS() = default;

int32_t SoftSecurityBoxEBICS::mediumTypeCode() const
{
    // Derived from the kind alone, so a four-store PKCS#12 file also reports Rdh2Disk here. A
    // check for a true RDH-2 file therefore needs fourStore_ or the class of the started medium in
    // addition.
    return diskKind() == MediumKind::Pkcs12 ? KeyFileMediumType::Pkcs12File
                                            : KeyFileMediumType::Rdh2Disk;
}

SecurityMethod SoftSecurityBoxEBICS::parseSecurityMethod(const std::string& text)
{
    return SecurityMethod::parseEbics(text);
}

bool SoftSecurityBoxEBICS::isValidSecurityMethod(const std::string& text)
{
    return SecurityMethod::isEbicsSecurityMethod(text);
}

int32_t SoftSecurityBoxEBICS::getMinPinLength()
{
    // By the kind, not the medium type code, which a released medium resets.
    return diskKind() == MediumKind::Pkcs12 ? 6 : 8;
}

int32_t SoftSecurityBoxEBICS::getMaxPinLength()
{
    return 255;
}

SecurityBox::IniLetterPtr SoftSecurityBoxEBICS::getIniLetter()
{
    return makeIniLetterOfBox(*this, IniLetter::KindEbics);
}

// --- New key lengths

int32_t SoftSecurityBoxEBICS::keyLengthFromParameter(const char* name, const char* traceText,
                                                     int32_t defaultLength)
{
    const HeapObjectPtr<InputParameters> parameters = getInputParameters();
    // Without input parameters the value is -1, which falls under the limit below and selects the
    // default.
    const int32_t bits = parameters != nullptr ? Tools::toInt(parameters->get(name)) : -1;
    // A smaller value never lowers the default.
    if (bits <= 8 * defaultLength) {
        return defaultLength;
    }
    // Rounds up to whole bytes. With a default of 256 the limit is 2048 bits: 2048 gives the
    // default, 2049 gives (2049 + 7) / 8 = 257 and 4096 gives 512. The 64-bit sum cannot overflow
    // even for the largest int32_t.
    const int32_t length = static_cast<int32_t>((int64_t{bits} + 7) / 8);
    trace(traceText + std::to_string(length) + " bytes.");
    return length;
}

int32_t SoftSecurityBoxEBICS::getNewUserSignKeyLength()
{
    // Fails like every signature operation without an authentication part.
    getSecurityMethod().getAuthSignatureType();
    return keyLengthFromParameter("NewUserSignKeyBitLength",
                                  "NewUserSignKeyBitLength from input parameter -> ",
                                  kDefaultKeyLength);
}

int32_t SoftSecurityBoxEBICS::getNewUserDigSignKeyLength()
{
    const int32_t digital = getSecurityMethod().getDigitalSignatureType().getCode();
    // The default is also the lower bound for the parameter, so the same request can have
    // different effects: 1536 bits give 192 bytes for A004, but stay below the 256-byte default of
    // A005 and A006 and are ignored there.
    const int32_t defaultLength =
        digital == DigitalSignatureType::A005 || digital == DigitalSignatureType::A006
            ? kDefaultKeyLength
            : kDefaultA004DigitalKeyLength;
    return keyLengthFromParameter("NewUserDigSignKeyBitLength",
                                  "NewUserDigSignKeyBitLength from input parameter -> ",
                                  defaultLength);
}

// --- Opening and creating the file

Pkcs12MediumSettings SoftSecurityBoxEBICS::pkcs12Settings()
{
    Pkcs12MediumSettings settings;
    // Both lengths are limited to 16 bits here, so users of these settings can pass them on
    // without another check.
    settings.signKeyLength = toKeyLength(getNewUserSignKeyLength());
    settings.digitalKeyLength = toKeyLength(getNewUserDigSignKeyLength());
    if (const HeapObjectPtr<InputParameters> parameters = getInputParameters();
        parameters != nullptr) {
        // Name and e-mail arrive in Base64 and are decoded here; without input parameters both
        // keep the value the settings start with.
        settings.userName = base64Decode(parameters->get("UserName"));
        settings.userEmail = base64Decode(parameters->get("UserEmail"));
    }
    return settings;
}

HeapObjectPtr<SecurityBox::MediaFactory> SoftSecurityBoxEBICS::createMediaFactory(bool newMedium)
{
    const Pkcs12MediumSettings settings = pkcs12Settings();
    const SecurityApi::DiskFile file = openDiskFile(diskPath());

    // Returns before fourStore_ is touched, as that flag only distinguishes the two formats of the
    // RDH-2 kind.
    if (diskKind() == MediumKind::Pkcs12) {
        return mediaFactories().pkcs12(file, callBackContainer(), settings);
    }
    bool fourStore = false;
    if (!newMedium) {
        // An existing file is judged by its content, not by what the caller asked for. The test is
        // one-sided: whatever is not recognised as an RDH-2 disk goes to the four-store factory.
        fourStore = !SecurityApi::Rdh2Disk::isRdh2DiskFile(file);
        trace("DiskFile ('" + file.getFileName() +
              "') looks like Rdh2Disk: " + (fourStore ? "no" : "yes"));
    } else {
        const HeapObjectPtr<InputParameters> parameters = getInputParameters();
        // A new file has no content to judge, so the mode flag decides. Without input parameters
        // an RDH-2 disk is made.
        fourStore =
            parameters != nullptr && parameters->hasModeFlag("RequireUserSignKeyCertificate");
        trace("DiskFile ('" + file.getFileName() +
              "') will be created in format : " + (fourStore ? "Pkcs12File2" : "Rdh2Disk"));
    }
    // Stored before the factory is made, because initMedium(), key generation and copying choose
    // their path by this flag.
    fourStore_ = fourStore;
    if (fourStore) {
        return mediaFactories().pkcs12File2(file, callBackContainer(), settings);
    }
    return mediaFactories().rdh2Ebics(file, callBackContainer(), settings.signKeyLength,
                                      settings.digitalKeyLength);
}

void SoftSecurityBoxEBICS::initMedium()
{
    // Drops the earlier factory and medium first, which also makes startedMedium() null for the
    // time until the new medium has started.
    releaseMedium();
    const std::string fileName = openDiskFile(diskPath()).getFileName();
    const bool pkcs12 = diskKind() == MediumKind::Pkcs12;
    trace(pkcs12 ? "Initializing PKCS#12 file for EBICS ('" + fileName + "')..."
                 : "Initializing RDH2 disk for EBICS ('" + fileName + "')...");
    const HeapObjectPtr<MediaFactory> factory = createMediaFactory(false);
    setMediaFactory(factory, mediumTypeCode());
    SecurityApi::Media& medium = *factory->getMedia();
    medium.start();
    // Set only after start() has succeeded. When it throws, startedMedium() is still null, and
    // generateSelfSignedUserKeys() and createPkcs12UploadData() take that as the sign to open the
    // file again.
    setStartedMedium(&medium);
    if (fourStore_) {
        trace("PKCS12FILE2 disk for EBICS initialized successfully.");
    } else if (!pkcs12) {
        trace("RDH2 disk for EBICS initialized successfully.");
    }
    // Comes last, so a method that is refused raises its exception with the medium already set and
    // started.
    checkSecurityMethod();
}

void SoftSecurityBoxEBICS::createMedium()
{
    releaseMedium();
    trace("Initializing medium for EBICS ('" + openDiskFile(diskPath()).getFileName() + "')...");
    const HeapObjectPtr<MediaFactory> factory = createMediaFactory(true);
    setMediaFactory(factory, mediumTypeCode());
    SecurityApi::Media& medium = *factory->getMedia();
    setStartedMedium(&medium);
    // create() writes the new file and has to precede start(), which brings the medium into use.
    medium.create();
    trace("Medium for EBICS created successfully.");
    medium.start();
    trace("Medium for EBICS initialized successfully.");
    checkSecurityMethod();
}

void SoftSecurityBoxEBICS::checkSecurityMethod()
{
    trace("Checking security method...");
    const HeapObjectPtr<SecurityMethodChecker> checker = createSecurityMethodChecker(getLogger());
    // The checker is given the medium type code, so a four-store file is judged by the rules for
    // an RDH-2 disk.
    if (!checker->isSupported(mediumTypeCode(), getSecurityMethod())) {
        traceError("Security method NOT supported");
        SecurityApi::raise<SecurityApi::SecurityFileException>(kSource,
                                                               "Security method NOT supported");
    }
    trace("Security method supported");
}

void SoftSecurityBoxEBICS::generateUserDigSignKey()
{
    // fourStore_ is meaningful only once a file has been looked at, so the medium is opened before
    // the flag is read below.
    if (!hasMediaFactory()) {
        initMedium();
    }
    MediaFactory& factory = mediaFactory();
    trace("Generating new user digital signing key...");
    // An RDH-2 file makes new user keys only in its buffer entries and puts
    // a buffered key into use on activation; asked for the key in use it
    // would refuse. A PKCS#12 file replaces the key in use directly.
    const bool rdh2 = diskKind() != MediumKind::Pkcs12 && !fourStore_;
    SecurityApi::KeyManager& keys = *factory.getKeyManager();
    const HeapObjectPtr<KeyIdentifier> key = rdh2 ? keys.getDigitalSigningKeyBuffer(bankAccount())
                                                  : keys.getDigitalSigningKey(bankAccount());
    factory.getKeyGenerator()->generateKeys(*key);
    // Activates the same identifier that was just generated. For an RDH-2 file this is the
    // buffered key, which must exist before it can be put into use, so the two calls cannot change
    // places.
    factory.getKeyStateManager()->activateKey(*key);
}

void SoftSecurityBoxEBICS::copyBankAccountToNewDisk(const std::string& fileName)
{
    // This refusal needs just the file kind and comes before the file is opened. A four-store file
    // can be recognised only after opening, hence the second check further down.
    if (mediumTypeCode() == KeyFileMediumType::Pkcs12File) {
        traceError("Copying bank accounts between PKCS12 files is not supported.");
        SecurityApi::raise<SecurityApi::SecurityFileException>(
            kSource, "Copying bank accounts between PKCS12 files is not supported.");
    }
    if (!hasMediaFactory()) {
        initMedium();
    }
    // The cast gives null for a medium that is not an EBICS RDH-2 disk and also when no medium has
    // been started; both are refused, because copyBankAccountTo() is a method of that class.
    auto* const source = dynamic_cast<SecurityApi::Rdh2DiskEbics*>(startedMedium());
    if (fourStore_ || source == nullptr) {
        traceError("Copying bank accounts from a PKCS12 file to an RDH2 disk is not supported.");
        SecurityApi::raise<SecurityApi::SecurityFileException>(
            kSource, "Copying bank accounts from a PKCS12 file to an RDH2 disk is not supported.");
    }
    trace("Generating new RDH2 disk for EBICS...");
    // The new disk gets this box's callbacks, so its PIN requests are answered by the same
    // handler. The factory stays local: the box goes on working with its old file, and the new
    // medium is given up when the method returns.
    const HeapObjectPtr<MediaFactory> factory = mediaFactories().rdh2Ebics(
        openDiskFile(fileName), callBackContainer(), toKeyLength(getNewUserSignKeyLength()),
        toKeyLength(getNewUserDigSignKeyLength()));
    auto* const target = dynamic_cast<SecurityApi::Rdh2Disk*>(factory->getMedia());
    if (target == nullptr) {
        SecurityApi::raise<SecurityApi::SecurityFileException>(
            kSource, "The new key file is not an RDH2 disk.");
    }
    // Kept outside the try block: when create() itself fails, deleteFile() does not run, so a file
    // that was at this path before is not removed by this method. From here on the file is this
    // method's own, and any failure deletes it.
    target->create();
    try {
        target->start();
        trace("RDH2 disk for EBICS created successfully.");
        trace("Copying bank account to new disk...");
        source->copyBankAccountTo(bankAccount(), *target);
    } catch (...) {
        // The file written above holds no bank access yet: nobody could use it.
        deleteFile(fileName);
        throw;
    }
    trace("Bank account copied successfully.");
}

// --- Self-signed keys and PKCS#12 upload data

void SoftSecurityBoxEBICS::refuseMediumType() const
{
    // Callers rely on this not returning: they use the pointer they have just found to be null, or
    // go on with the medium, directly after the call.
    SecurityApi::raise<UnsupportedOperationException>(
        kSource, "unsupported medium type: " + std::to_string(mediumTypeCode()));
}

void SoftSecurityBoxEBICS::generateWaitingUserKeys()
{
    MediaFactory& factory = mediaFactory();
    SecurityApi::KeyManager& keys = *factory.getKeyManager();
    SecurityApi::KeyGenerator& generator = *factory.getKeyGenerator();
    // Writes into the buffer entries, so the keys in use stay as they are and the new ones wait
    // for activation. The caller must have an update open on the medium and call endUpdate() to
    // store both keys in one write.
    generator.generateKeys(*keys.getSigningKeyBuffer(bankAccount()));
    generator.generateKeys(*keys.getDigitalSigningKeyBuffer(bankAccount()));
}

void SoftSecurityBoxEBICS::convertToFourStore()
{
    auto* const rdh2 = dynamic_cast<SecurityApi::Rdh2DiskEbics*>(startedMedium());
    if (rdh2 == nullptr) {
        refuseMediumType();
    }
    // A reference to the factory the box holds at this moment. It is used for reading until the
    // box is switched to the converted file, and the caller keeps the factory alive beyond that.
    MediaFactory& rdh2Factory = mediaFactory();
    // Uses the same path as the RDH-2 file, which is still on disk during the whole conversion.
    const HeapObjectPtr<MediaFactory> converted = mediaFactories().pkcs12File2(
        openDiskFile(diskPath()), callBackContainer(), pkcs12Settings());
    auto* const target = dynamic_cast<SecurityApi::Pkcs12File2*>(converted->getMedia());
    if (target == nullptr) {
        SecurityApi::raise<SecurityApi::SecurityFileException>(
            kSource, "The converted key file is not a four-store PKCS#12 file.");
    }
    // The converted file takes the place of the RDH-2 file: its write must
    // find that file as the RDH-2 medium opened it, not another program's.
    target->takeOverFile(rdh2->guardedFile());
    // Everything below goes into the file in one write, at endUpdate.
    target->beginUpdate();
    const BankingAccount account = bankAccount();
    const Rdh2CurrentUserKeys keys = readRdh2CurrentUserKeys(*rdh2, rdh2Factory, account);
    // The converted file keeps the password of the RDH-2 file.
    storeNewPin(storedPin());
    target->setNewUserKeys(keys.authenticationKey, keys.digitalKey,
                           keys.authenticationInfo.getKeyVersion(),
                           keys.digitalInfo.getKeyVersion(), keys.authenticationInfo.getKeyNumber(),
                           keys.digitalInfo.getKeyNumber());
    // The user keys are handed over before the start because the path still holds the RDH-2 file:
    // the converted medium gets its content from memory, not from there.
    target->start();
    // The access keeps its record number on the RDH-2 file for reading;
    // the converted file names it by the record it stored it at.
    BankingAccount convertedAccount = account;
    converted->getBankManager()->addBank(convertedAccount);
    SecurityApi::KeyManager& convertedKeys = *converted->getKeyManager();
    // The encryption key only when the file has a usable one; the signature
    // key always: a four-store file keeps the bank access only through its
    // bank keys, so a file without one could never select the access again.
    if (const std::optional<PublicKeyRSA> encryption =
            readBankKeyIfPresent(rdh2Factory, account, false)) {
        converted->getPublicKeyStore()->setKey(*convertedKeys.getEncryptionKey(convertedAccount),
                                               *encryption);
    }
    const PublicKeyRSA signature = rdh2Factory.getPublicKeyStore()->getKey(
        *rdh2Factory.getKeyManager()->getVerifySignKey(account));
    converted->getPublicKeyStore()->setKey(*convertedKeys.getVerifySignKey(convertedAccount),
                                           signature);
    // Account, factory, medium and flag are switched together, after the last read from the RDH-2
    // file. If reading or storing a bank key throws, the box still refers to its old medium.
    setBankAccount(convertedAccount);
    setMediaFactory(converted, mediumTypeCode());
    setStartedMedium(target);
    fourStore_ = true;
    // Has to follow the switch, as it works through the box and must reach the converted file. It
    // puts the taken-over keys into use there; the new waiting keys are generated afterwards by
    // the caller.
    activateUserKeys();
}

void SoftSecurityBoxEBICS::generateSelfSignedUserKeys()
{
    if (!hasMediaFactory() || startedMedium() == nullptr) {
        initMedium();
    }
    startedMedium()->beginUpdate();
    if (fourStore_) {
        trace("Generating new user keys with self signed certificates in existing Pkcs12File2...");
        try {
            generateWaitingUserKeys();
            // Both new keys reach the file in this single write, so it does not end up with a new
            // signing key beside an old digital key.
            startedMedium()->endUpdate();
        } catch (...) {
            // The medium now holds keys its file does not: the next operation
            // opens the file again.
            releaseMedium();
            throw;
        }
        return;
    }
    // With four-store files handled above, this refuses the plain PKCS#12 kind, for which there is
    // no conversion.
    if (mediumTypeCode() != KeyFileMediumType::Rdh2Disk) {
        refuseMediumType();
    }
    trace("Generating new user keys with self signed certificates in new Pkcs12File2...");
    // What the box goes back to when the conversion fails; the RDH-2 file
    // is only replaced by the last step.
    const HeapObjectPtr<MediaFactory> rdh2Factory =
        HeapObjectPtr<MediaFactory>::retain(&mediaFactory());
    SecurityApi::Media* const rdh2Medium = startedMedium();
    const int32_t rdh2Type = getMediumType();
    const BankingAccount account = bankAccount();
    // Saved because convertToFourStore() overwrites the stored new password with the current one.
    const ByteArray newPin = storedNewPin();
    try {
        convertToFourStore();
        // Once the conversion has returned, the box's factory and startedMedium() belong to the
        // converted file, so the waiting keys and the final write go there and not to rdh2Medium.
        generateWaitingUserKeys();
        startedMedium()->endUpdate();
    } catch (...) {
        // The failure may lie before or after the switch inside convertToFourStore(). Assigning
        // the saved values fits both cases, since rdh2Factory still holds the factory.
        setMediaFactory(rdh2Factory, rdh2Type);
        setStartedMedium(rdh2Medium);
        fourStore_ = false;
        setBankAccount(account);
        storeNewPin(newPin);
        throw;
    }
}

SecurityBox::ByteArray
SoftSecurityBoxEBICS::createPkcs12UploadData(const ByteArray& transportPassword)
{
    // Nothing is opened or asked for without the deployment's part.
    const ByteArray fixedPart = Pkcs12UploadPassword::readFixedPart();
    if (!hasMediaFactory() || startedMedium() == nullptr) {
        initMedium();
    }
    // Built after the file has been opened, because storedPin() supplies one of its three parts;
    // the others are the fixed part and the caller's transport password.
    const ByteArray password =
        Pkcs12UploadPassword::make(storedPin(), fixedPart, transportPassword);
    if (fourStore_) {
        auto* const file = dynamic_cast<SecurityApi::Pkcs12File2*>(startedMedium());
        if (file == nullptr) {
            refuseMediumType();
        }
        // A four-store file already is PKCS#12, so its content is simply serialised under the
        // upload password. The path below has to assemble such data from an RDH-2 disk.
        return file->serialize(password);
    }
    auto* const rdh2 = dynamic_cast<SecurityApi::Rdh2DiskEbics*>(startedMedium());
    if (rdh2 == nullptr || mediumTypeCode() != KeyFileMediumType::Rdh2Disk) {
        refuseMediumType();
    }
    trace("Generating new PKCS12-UploadData with self signed certificates...");
    const Pkcs12MediumSettings settings = pkcs12Settings();
    const Pkcs12Issuer issuer = readPkcs12Issuer();
    MediaFactory& factory = mediaFactory();
    // Takes the keys in use, not the waiting ones in the buffer. The RDH-2 file itself is only
    // read here, and the result exists in memory.
    const Rdh2CurrentUserKeys keys = readRdh2CurrentUserKeys(*rdh2, factory, bankAccount());
    return SecurityApi::Pkcs12File2::createUploadData(
        issuer.name, issuer.email, *issuer.key, password,
        makeUploadBankConnections(factory, bankAccount()), settings.userName, settings.userEmail,
        keys.authenticationKey, keys.authenticationInfo.getKeyNumber(),
        keys.authenticationInfo.getKeyVersion(), keys.digitalKey, keys.digitalInfo.getKeyNumber(),
        keys.digitalInfo.getKeyVersion());
}

// --- Signing and verifying

SecurityBox::ByteArray
SoftSecurityBoxEBICS::computeAutSignature(const KeyIdentifier& key, const ByteArray& data,
                                          const Optional<AuthSignatureType>& type)
{
    // An explicit type wins over the box's own method, and the method is asked only when none was
    // given. The chosen type supplies padding and hash together, so the two always match.
    const AuthSignatureType chosen =
        type.has_value() ? *type : getSecurityMethod().getAuthSignatureType();
    return mediaFactory().getSigner()->signData(key, data, chosen.getPaddingKind(),
                                                chosen.getHashKind());
}

SecurityBox::ByteArray SoftSecurityBoxEBICS::computeAutSignatureOfHashValue(
    const KeyIdentifier& key, const ByteArray& hashValue, const Optional<AuthSignatureType>& type)
{
    const AuthSignatureType chosen =
        type.has_value() ? *type : getSecurityMethod().getAuthSignatureType();
    // Differs from computeAutSignature() in what the signer receives: a finished hash value, which
    // must have been made with the hash of the chosen type.
    return mediaFactory().getSigner()->signHashValue(key, hashValue, chosen.getPaddingKind(),
                                                     chosen.getHashKind());
}

SecurityBox::ByteArray
SoftSecurityBoxEBICS::computeDigSignature(const KeyIdentifier& key, const ByteArray& data,
                                          const Optional<DigitalSignatureType>& type)
{
    const DigitalSignatureType chosen =
        type.has_value() ? *type : getSecurityMethod().getDigitalSignatureType();
    // Passes the chosen type on explicitly, so the second method cannot settle on another one. For
    // A006 the data is thus hashed twice, here and again there; for A004 and A005 once.
    return computeDigSignatureOfHashValue(key, chosen.getHashFunction()(data), chosen);
}

SecurityBox::ByteArray
SoftSecurityBoxEBICS::computeDigSignatureOfHashValue(const KeyIdentifier& key,
                                                     const ByteArray& hashValue,
                                                     const Optional<DigitalSignatureType>& type)
{
    const DigitalSignatureType chosen =
        type.has_value() ? *type : getSecurityMethod().getDigitalSignatureType();
    // A006 signs the plain hash of the hash value.
    const ByteArray value = chosen.getCode() == DigitalSignatureType::A006
                                ? chosen.getUnfilteredHashFunction()(hashValue)
                                : hashValue;
    return mediaFactory().getSigner()->signHashValue(key, value, chosen.getPaddingKind(),
                                                     chosen.getHashKind());
}

bool SoftSecurityBoxEBICS::verifySignatureWithKey(const KeyIdentifier& key, const ByteArray& data,
                                                  const ByteArray& signature, bool unchecked)
{
    // There is no type parameter here: the box's own authentication type decides. A signature made
    // with an explicit X002 in a box set to X001 is therefore checked with the padding and hash of
    // X001.
    const AuthSignatureType own = getSecurityMethod().getAuthSignatureType();
    SecurityApi::SignatureVerifier& verifier = *mediaFactory().getSignatureVerifier();
    // The flag selects the verifier's method and nothing else; key, data, padding and hash are the
    // same in both branches and should be changed together.
    return unchecked
               ? verifier.verifyDataUnchecked(key, data, signature, own.getPaddingKind(),
                                              own.getHashKind())
               : verifier.verifyData(key, data, signature, own.getPaddingKind(), own.getHashKind());
}

HeapObjectPtr<SecurityMethodChecker>
SoftSecurityBoxEBICS::createSecurityMethodChecker(HeapObjectPtr<Logger> logger)
{
    return SecurityApi::makeHeapObject<SoftSecurityMethodCheckerEBICS>(std::move(logger));
}

} // namespace ZeroradaRudazazUdozar
