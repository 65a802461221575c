/*
 * Implements what the key-file variants of a security box share, on top of SecurityBox. The
 * constructor installs the box's own PIN handler in the callback container; for an RDH-1 file that
 * handler turns passwords and user ids from UTF-8 into Windows-1252, both through toRdh1Text(). A
 * new country or bank code goes through changeBankConnection(), which reads the bank keys under
 * the old access, renames the access and then stores the keys under the new one. The started
 * medium is kept as a plain pointer beside the media factory that owns it, so a release has to
 * clear both.
 */
#include "SecurityBox/SoftSecurityBox.h"

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/BankManager.h"
#include "Common/Media/KeyManager.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Media/SignatureCountManager.h"
#include "Core/MalformedPinException.h"
#include "Core/Registry.h"
#include "Core/RegistryHolder.h"
#include "RdhDisk/KeyFilePasswordRule.h"
#include "SecurityBox/UnsupportedOperationException.h"
#include "platform/TextConversion.h"

#include <openssl/crypto.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

// The source the refused digital-PIN queries name.
constexpr SecurityApi::ErrorSource kHeaderSource{"pluginbasis\\SoftSecurityBox"};

// The PIN request by which an RDH-1 medium asks for the name it mixes into
// the key it derives from the password.
constexpr int32_t kMediumUserNameRequest = 11;

// Compared with getMediaType() of the medium. It is a different numbering from the file kind in
// diskKind_, where PKCS#12 is 3, so the two must not be mixed.
constexpr int32_t kPkcs12MediaType = 16;

// The medium kind of an RDH-1 file (MediumKind::Rdh1).
constexpr int32_t kRdh1Kind = 0;

// Converts a zero-terminated UTF-8 password to Windows-1252 in place: the
// bytes never grow, and what is left behind the new end is wiped. A
// character Windows-1252 lacks is refused with the buffer wiped.
void toRdh1TextInPlace(char* text)
{
    // Works in place because each UTF-8 character takes one to four bytes and its Windows-1252
    // form exactly one. For example "a€" is 61 E2 82 AC, length 4; it becomes 61 80, and the new
    // zero goes to index 2, inside the old text.
    const size_t length = std::strlen(text);
    SecurityApi::ByteArray utf8(text, static_cast<uint32_t>(length), true);
    const std::optional<SecurityApi::ByteArray> converted = SoftSecurityBox::toRdh1Text(utf8);
    if (!converted) {
        OPENSSL_cleanse(text, length);
        throw MalformedPinException(
            "The password holds a character that RDH-1 key files cannot store.",
            MalformedPinException::SignaturePin, __LINE__, kHeaderSource.text());
    }
    // The wipe covers the old length and must come before the copy: the converted text may be
    // shorter and would leave the tail of the UTF-8 password behind it.
    OPENSSL_cleanse(text, length);
    if (converted->size() > 0) {
        std::memcpy(text, converted->get(), converted->size());
    }
    text[converted->size()] = '\0';
}

// A password must hold one of these.
// A bank key read under the old bank access, empty when the file has none.
SecurityBox::PublicKeyRSA readBankKey(SecurityBox::MediaFactory& factory,
                                      const SecurityApi::KeyIdentifier& key)
{
    // Starts as an incomplete key, which changeBankConnection() recognises with isComplete() and
    // skips. Only KeyNotFoundException is caught: any other failure leaves the function, and since
    // both keys are read before updateBank(), it ends the move while the old access is still in
    // place.
    SecurityBox::PublicKeyRSA value;
    try {
        value = factory.getPublicKeyStore()->getKey(key);
    } catch (const SecurityApi::KeyNotFoundException&) {
        // Absent: nothing to move.
    }
    return value;
}

} // namespace

SoftSecurityBox::SoftSecurityBox(SecurityMethod securityMethod, SignatureKind signatureKind,
                                 const AbstractStatusCallback* guiEventCallback,
                                 std::string diskPath, HeapObjectPtr<Logger> logger,
                                 int32_t diskKind, bool noBankKeysOnMedium,
                                 HeapObjectPtr<InputParameters> inputParameters,
                                 bool annexACorrection, KeyFileMediaFactories factories)
    : SecurityBox(std::move(securityMethod), signatureKind, std::move(inputParameters),
                  guiEventCallback, std::move(logger)),
      diskPath_(std::move(diskPath)), annexACorrection_(annexACorrection), diskKind_(diskKind),
      noBankKeysOnMedium_(noBankKeysOnMedium), factories_(std::move(factories))
{
    // The handler gets its context as void* and casts it back to SecurityBox* before going down to
    // SoftSecurityBox. The pointer handed over must therefore be a SecurityBox* too; passing
    // `this` directly would make that cast rely on both having the same address.
    SecurityBox* self = this;
    CallBackContainer container(self, &secapiStatusCallback, &secapiMediumCallback,
                                &SoftSecurityBox::secapiGetPINCallback, &secapiLogCallback);
    // The container is filled completely before it is stored in the base, because the variants
    // pass callBackContainer() to each medium factory they make.
    container.setOwner(this);
    callBackContainer() = container;
}

SoftSecurityBox::~SoftSecurityBox() = default;

std::string SoftSecurityBox::getDiskPath()
{
    return diskPath_;
}

void SoftSecurityBox::traceError(const std::string& text) const
{
    if (const HeapObjectPtr<Logger> logger = getLogger(); logger != nullptr) {
        logger->error(text);
    }
}

std::string SoftSecurityBox::defaultRdh1UserName()
{
    // Read anew on each call, so a changed setting counts from the next name request on. A missing
    // setting and an empty one both lead to the built-in name.
    const std::string configured =
        readRegistryString(Platform::SettingsHive::LocalMachine,
                           std::string(RegistryHolder::ProductKey), "Rdh1DefaultUserName", "");
    return configured.empty() ? std::string(kDefaultRdh1UserName) : configured;
}

// --- Fixed answers of every key file

void SoftSecurityBox::setCardReaderShared(bool /*shared*/) {}

bool SoftSecurityBox::isAnnexACorrectionDisabled()
{
    return !annexACorrection_;
}

bool SoftSecurityBox::isBankKeySupported()
{
    return !noBankKeysOnMedium_;
}

bool SoftSecurityBox::isMediumStoreSupported()
{
    return true;
}

bool SoftSecurityBox::isBankKeyStoreSupported()
{
    return !noBankKeysOnMedium_;
}

bool SoftSecurityBox::isUserIdSupported()
{
    return true;
}

bool SoftSecurityBox::isBankAccountSupported()
{
    return true;
}

bool SoftSecurityBox::isChipCard()
{
    return false;
}

bool SoftSecurityBox::isCustSysIdSupported()
{
    return true;
}

int32_t SoftSecurityBox::getKeyFileKind()
{
    return diskKind_;
}

SecurityBox::ByteArray SoftSecurityBox::getMediumUserId()
{
    return mediumUserId_;
}

void SoftSecurityBox::setMediumUserId(const ByteArray& userId)
{
    mediumUserId_ = userId;
}

void SoftSecurityBox::releaseMedium()
{
    // The factory owns the medium, so this pointer must be gone before the base releases its part;
    // otherwise startedMedium() could hand out a destroyed medium. The medium user id stays, and a
    // medium opened later is given the same name.
    medium_ = nullptr;
    SecurityBox::releaseMedium();
}

// --- Capabilities that depend on the file

bool SoftSecurityBox::isSignatureCounterSupported()
{
    if (noBankKeysOnMedium_) {
        return false;
    }
    return SecurityBox::isSignatureCounterSupported();
}

bool SoftSecurityBox::isCertificateSupported()
{
    // Asks the medium itself rather than diskKind_, so unlike getKeyFileKind() this needs a media
    // factory. A type other than PKCS#12 leaves the answer to the base.
    if (mediaFactory().getMedia()->getMediaType() == kPkcs12MediaType) {
        return true;
    }
    return SecurityBox::isCertificateSupported();
}

bool SoftSecurityBox::hasUserSignKeyCertificate()
{
    return mediaFactory().getMedia()->getMediaType() == kPkcs12MediaType;
}

// --- Passwords

bool SoftSecurityBox::isPinValid(const ByteArray& /*pin*/)
{
    // The current password is the file's to judge.
    return true;
}

bool SoftSecurityBox::isNewPinValid(const ByteArray& pin)
{
    // Both limits are inclusive and come from the variant through virtual calls. The size is
    // counted in bytes, so a UTF-8 "ä" counts as two. The signed 64-bit type keeps the comparison
    // with the int32_t limits free of unsigned conversion.
    const int64_t length = pin.size();
    if (length < getMinPinLength() || length > getMaxPinLength()) {
        return false;
    }
    return SecurityApi::KeyFilePasswordRule::hasSpecialCharacter(pin);
}

bool SoftSecurityBox::isDigitalPinValid(const ByteArray& /*pin*/)
{
    return true;
}

bool SoftSecurityBox::isNewDigitalPinValid(const ByteArray& /*pin*/)
{
    return true;
}

bool SoftSecurityBox::isPinNumeric()
{
    return false;
}

void SoftSecurityBox::changePin()
{
    // The base call must come first: if it throws, setPin() is not reached and the box keeps
    // answering with the old password, which still fits the file.
    SecurityBox::changePin();
    setPin(storedNewPin());
}

int32_t SoftSecurityBox::getMinDigitalPinLength()
{
    // raise() has to leave by exception, since there is no return statement after it. The same
    // holds for the two methods below.
    SecurityApi::raise<UnsupportedOperationException>(kHeaderSource, "Not implemented.");
}

int32_t SoftSecurityBox::getMaxDigitalPinLength()
{
    SecurityApi::raise<UnsupportedOperationException>(kHeaderSource, "Not implemented.");
}

bool SoftSecurityBox::isDigitalPinNumeric()
{
    SecurityApi::raise<UnsupportedOperationException>(kHeaderSource, "Not implemented.");
}

std::optional<SecurityBox::ByteArray> SoftSecurityBox::toRdh1Text(const ByteArray& utf8)
{
    std::string text(reinterpret_cast<const char*>(utf8.get()), utf8.size());
    std::string ansi = Platform::utf8ToAnsi(text);
    // The way back shows whether anything was lost. A Greek "Ω" has no Windows-1252 byte and
    // becomes a substitute such as '?', which converts back to '?' and differs from the input, so
    // the result stays empty. An "ä" goes from C3 A4 to E4 and back to C3 A4 and is accepted.
    std::string back = Platform::ansiToUtf8(ansi);
    std::optional<ByteArray> result;
    if (Platform::isValidUtf8(text) && back == text) {
        result = ByteArray(ansi.data(), static_cast<uint32_t>(ansi.size()), true);
    }
    // All three strings may hold a password in clear, so they are wiped on the successful and the
    // refused path alike, after the result has taken its own copy.
    for (std::string* secret : {&text, &ansi, &back}) {
        OPENSSL_cleanse(secret->data(), secret->size());
    }
    return result;
}

int32_t SoftSecurityBox::secapiGetPINCallback(void* context, int32_t request,
                                              CallBackContainer::PinAllocator allocate, char** pin)
{
    // The context must be the SecurityBox* the constructor put into the container. The second cast
    // is unchecked, so this handler may be installed only for a SoftSecurityBox.
    const auto& box = static_cast<const SoftSecurityBox&>(*static_cast<SecurityBox*>(context));
    const bool rdh1 = box.diskKind_ == kRdh1Kind;
    if (request != kMediumUserNameRequest) {
        const int32_t result = SecurityBox::secapiGetPINCallback(context, request, allocate, pin);
        // Conversion needs a password to work on: a result other than 0 or a null buffer is passed
        // through untouched. The buffer is rewritten where it is, so the pointer the medium
        // receives stays the one that was allocated.
        if (rdh1 && result == 0 && *pin != nullptr) {
            toRdh1TextInPlace(*pin);
        }
        return result;
    }
    // The name set by setMediumUserId() wins over the default. For an RDH-1 file either one passes
    // through the conversion below, so a configured default name must also fit Windows-1252.
    ByteArray name =
        box.mediumUserId_.empty() ? ByteArray(defaultRdh1UserName()) : box.mediumUserId_;
    if (rdh1) {
        std::optional<ByteArray> converted = toRdh1Text(name);
        if (!converted) {
            throw MalformedPinException(
                "The user id holds a character that RDH-1 key files cannot store.",
                MalformedPinException::SignaturePin, __LINE__, kHeaderSource.text());
        }
        name = *converted;
    }
    const size_t length = name.size();
    // One byte more than the name, for the closing zero: the three letters of "ZSK" need four
    // bytes. An empty name would still give a valid buffer holding just the zero.
    auto* buffer = static_cast<char*>(allocate(length + 1));
    if (buffer == nullptr) {
        throw std::bad_alloc();
    }
    if (length > 0) {
        std::memcpy(buffer, name.get(), length);
    }
    buffer[length] = '\0';
    *pin = buffer;
    return 0;
}

// --- Bank accesses

void SoftSecurityBox::setCountryCode(const std::string& countryCode)
{
    // The factory is requested before anything else, so a failure to provide it ends the call
    // before the trace line and before the current account is read. setBankCode() keeps the same
    // order.
    mediaFactory();
    trace("Setting new country code...");
    changeBankConnection(bankAccount().getBankCode(), countryCode);
}

void SoftSecurityBox::setBankCode(const std::string& bankCode)
{
    mediaFactory();
    trace("Setting new bank code...");
    changeBankConnection(bankCode, bankAccount().getCountryCode());
}

void SoftSecurityBox::changeBankConnection(const std::string& bankCode,
                                           const std::string& countryCode)
{
    // Two copies of the selected access: one stays as the key for finding the old record, the
    // other receives the new codes and keeps the remaining data of the access. The key state is
    // also read now, because the lookup goes by the old access.
    const BankingAccount oldAccount = bankAccount();
    BankingAccount newAccount = bankAccount();
    const KeyState state = mediaFactory().getKeyStateManager()->getKeyState(oldAccount);

    const HeapObjectPtr<KeyIdentifier> signId =
        mediaFactory().getKeyManager()->getVerifySignKey(oldAccount);
    const PublicKeyRSA signKey = readBankKey(mediaFactory(), *signId);
    const HeapObjectPtr<KeyIdentifier> ciphId =
        mediaFactory().getKeyManager()->getEncryptionKey(oldAccount);
    const PublicKeyRSA ciphKey = readBankKey(mediaFactory(), *ciphId);

    newAccount.setBankCode(bankCode);
    newAccount.setCountryCode(countryCode);
    // The bank record is renamed before any key is stored, so that the writes below, which name
    // the new access, find it. Selecting it right afterwards is what keeps it selected if a key
    // write throws.
    mediaFactory().getBankManager()->updateBank(oldAccount, newAccount);
    setBankAccount(newAccount);

    // The signing key before the cipher key; keys not found under the old
    // access are not written.
    if (signKey.isComplete()) {
        mediaFactory().getPublicKeyStore()->setKey(
            *KeyIdentifier::create(signId->getKeyType(), newAccount), signKey);
        // The validated mark is carried over separately, since setKey() is given just the key. A
        // key that was not validated under the old access is stored but not activated, so moving
        // an access does not validate it.
        if (state.isBankSigningKeyValidated()) {
            mediaFactory().getKeyStateManager()->activateKey(
                *mediaFactory().getKeyManager()->getVerifySignKey(newAccount));
        }
    }
    if (ciphKey.isComplete()) {
        mediaFactory().getPublicKeyStore()->setKey(
            *KeyIdentifier::create(ciphId->getKeyType(), newAccount), ciphKey);
        if (state.isBankCipherKeyValidated()) {
            mediaFactory().getKeyStateManager()->activateKey(
                *mediaFactory().getKeyManager()->getEncryptionKey(newAccount));
        }
    }
}

void SoftSecurityBox::writeBankAccount(
    int32_t position, const std::string& countryCode, const std::string& bankCode,
    const std::string& userId, const std::string& communicationAddress,
    const std::string& custSysId, const ByteArray& bankSignKeyModulus,
    const ByteArray& bankSignKeyExponent, int32_t bankSignKeyNumber, int32_t bankSignKeyVersion,
    const ByteArray& bankCiphKeyModulus, const ByteArray& bankCiphKeyExponent,
    int32_t bankCiphKeyNumber, int32_t bankCiphKeyVersion, const std::string& bankSignKeyName,
    const std::string& bankCiphKeyName)
{
    SecurityBox::writeBankAccount(position, countryCode, bankCode, userId, communicationAddress,
                                  custSysId, bankSignKeyModulus, bankSignKeyExponent,
                                  bankSignKeyNumber, bankSignKeyVersion, bankCiphKeyModulus,
                                  bankCiphKeyExponent, bankCiphKeyNumber, bankCiphKeyVersion,
                                  bankSignKeyName, bankCiphKeyName);
    MediaFactory& factory = mediaFactory();
    // Looked up after the base has written the access, with the account that is selected by then.
    const HeapObjectPtr<KeyIdentifier> key = factory.getKeyManager()->getSigningKey(bankAccount());
    SecurityApi::SignatureCountManager& counter = *factory.getSignatureCountManager();
    // A counter already in use is left alone: 0 becomes 1, while 7 stays 7, so rewriting an access
    // does not set its signature count back.
    if (counter.getSignatureCounter(*key) <= 0) {
        counter.setSignatureCounter(*key, 1);
    }
}

void SoftSecurityBox::deactivateUserKeys()
{
    MediaFactory& factory = mediaFactory();
    trace("Deactivating user keys...");
    // Both tests below use this one state, taken before the first change. A key that is not active
    // is skipped, so the method can be called again without deactivating anything twice.
    const KeyState state = factory.getKeyStateManager()->getKeyState(bankAccount());
    if (isUserCiphKeySupported() && state.isUserCipherKeyActive()) {
        factory.getKeyStateManager()->deactivateKey(
            *factory.getKeyManager()->getDecryptionKey(bankAccount()));
    }
    if (state.isUserSigningKeyActive()) {
        factory.getKeyStateManager()->deactivateKey(
            *factory.getKeyManager()->getSigningKey(bankAccount()));
    }
}

} // namespace ZeroradaRudazazUdozar
