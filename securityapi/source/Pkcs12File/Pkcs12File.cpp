/*
 * Implements a PKCS#12 file as a medium that is read whole into memory and written whole from
 * there. Opening asks for a password, parses the file and sorts its certificates by issuer into
 * bank keys, paired into connections, and foreign ones kept for the next write. The steps turn on
 * isOpened, which needs both userKey and userCertificate: loadFile returns at once when it holds,
 * and write refuses when it does not. Creating a medium therefore sets a new key and certificate
 * first and then uses the same write as save and changePin.
 */
#include "Pkcs12File/Pkcs12File.h"

#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/MediaCodes.h"
#include "Pkcs12File/DateTime.h"
#include "Pkcs12File/OpensslCrypto.h"
#include "Pkcs12File/OpensslDigest.h"
#include "Pkcs12File/OpensslPkcs12Ptr.h"
#include "Pkcs12File/OpensslX509StackPtr.h"
#include "Pkcs12File/X509CertificateFactory.h"
#include "Pkcs12File/X509Name.h"

#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <algorithm>
#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/Pkcs12File"};
constexpr int32_t kUnknownTries = 255;
constexpr int kFirstPrivateKey = 0;
constexpr uint32_t kNewUserKeyUsage = 0xFE;
constexpr int32_t kPathLength = 2;

// Sets the flag for its lifetime, however the operation ends.
class CreatingFlag {
public:
    explicit CreatingFlag(bool& flag) noexcept : flag_(flag) { flag_ = true; }
    CreatingFlag(const CreatingFlag&) = delete;
    CreatingFlag& operator=(const CreatingFlag&) = delete;
    // Sets false rather than the former value, so two guards on one flag must not overlap.
    ~CreatingFlag() { flag_ = false; }

private:
    bool& flag_;
};

[[noreturn]] void raiseMacInvalid(SourceLine where = SourceLine::current())
{
    throw VerificationException(kUnknownTries, formatMessage(MessageId::DiskMacInvalid),
                                where.line(), kSource.text(), 0);
}

} // namespace

Pkcs12File::Pkcs12File(const DiskFile& file, const CallBackContainer& callBackContainer,
                       std::string issuer, std::string issuerMail,
                       const Pkcs12RsaPrivateKey& signer, uint16_t signKeyBytes,
                       uint16_t digSignKeyBytes, std::string user, std::string userMail)
    : Media(callBackContainer), issuerName(std::move(issuer)), issuerEmail(std::move(issuerMail)),
      issuerKey(signer), signKeyLength(signKeyBytes), digSignKeyLength(digSignKeyBytes),
      userName(std::move(user)), userEmail(std::move(userMail)), file_(file)
{
    if (!OpensslCrypto::isInitialised()) {
        OpensslCrypto::init();
    }
}

Pkcs12File::~Pkcs12File() = default;

int32_t Pkcs12File::getMediaType() const
{
    return kMediaType;
}

void Pkcs12File::start()
{
    if (isOpened()) {
        return;
    }
    setStatus(MediaStatus::VerifyBegin);
    // Asked once: the host answers from stored values, so asking again after
    // a wrong password would never end.
    verifyMediaPassword(PinRequest::CurrentPin);
    clearRetryCounter();
    setMediaId(readMediaId());
    setStatus(MediaStatus::VerifyEnd);
}

void Pkcs12File::create()
{
    const CreatingFlag creating(creatingNewMedium);
    if (userName.empty() && userEmail.empty()) {
        raise<ParameterException>(kSource, MessageId::MissingParametersCertificateGeneration);
    }
    // The lengths are in bytes, the key size in bits: 256 and 384 give max(2048, 2048, 3072) =
    // 3072, while 128 for both stays at 2048.
    uint32_t bits = kMinKeyBits;
    bits = std::max(bits, 8u * signKeyLength);
    bits = std::max(bits, 8u * digSignKeyLength);
    Pkcs12RsaPrivateKey key;
    key.generate(bits, ByteArray::fromHex("010001"));
    // The members change only once the new key has its certificate; the
    // file is written under a new password after that.
    const Pkcs12RsaPrivateKey previousKey(userKey);
    const X509CertificatePtr previousCertificate = userCertificate;
    // makeUserCertificate signs with the member userKey, and write needs key and certificate in
    // place, so both are set before the file is written. A failure in either step restores the
    // former pair, through setUserCertificate so that the DER copy follows.
    userKey.assign(key);
    try {
        setUserCertificate(makeUserCertificate());
        write(PinRequest::NewPin);
    } catch (...) {
        userKey.assign(previousKey);
        setUserCertificate(previousCertificate);
        throw;
    }
    setMediaId(readMediaId());
}

DateTime Pkcs12File::currentTime() const
{
    return DateTime::now();
}

// Builds a self-signed certificate: userKey is both signing key and public key, and one X509Name
// serves as issuer and subject. create has already made sure that a user name or e-mail address is
// present, so the name gets at least one entry.
X509CertificatePtr Pkcs12File::makeUserCertificate()
{
    const auto name = makeHeapObject<X509Name>();
    if (!userName.empty()) {
        name->addEntry(NID_commonName, userName);
    }
    if (!userEmail.empty()) {
        name->addEntry(NID_pkcs9_emailAddress, userEmail);
    }
    const auto factory = makeHeapObject<X509CertificateFactory>();
    factory->setBasicConstraints(false, kPathLength);
    factory->digest = OpensslDigest(OpensslDigest::kSha256);
    factory->signingKey.assign(userKey);
    factory->issuerName = name;
    factory->subjectName = name;
    factory->keyUsage = kNewUserKeyUsage;
    if (!userEmail.empty()) {
        factory->hasEmailAltName = true;
        factory->emailAltName = userEmail;
    }
    // A failed key generation leaves the key empty; the building below then
    // reports OpenSSL's reason.
    if (!userKey.isNull()) {
        factory->setPublicKey(userKey);
    }
    factory->hasNotBefore = true;
    factory->notBefore = currentTime();
    factory->hasNotAfter = true;
    // Counted from the stored notBefore and not from a second clock reading, which could differ.
    factory->notAfter = factory->notBefore.yearsLater(kCertificateValidityYears);
    factory->version = 2;
    OpensslCrypto::clearErrors();
    return factory->build(false);
}

bool Pkcs12File::isPinChangeSupported() const
{
    return true;
}

void Pkcs12File::changePin()
{
    write(PinRequest::NewPin);
}

int32_t Pkcs12File::getMaxPinLength() const
{
    return kMaxPasswordLength;
}

int32_t Pkcs12File::getMinPinLength() const
{
    return creatingNewMedium || askingNewPassword_ ? kMinNewPasswordLength : 0;
}

bool Pkcs12File::isPinNumeric() const
{
    return false;
}

// Counts bytes, not characters, and both limits are inclusive. A 5-byte password passes while
// neither flag is set (0 <= 5 <= 255) but fails while a new one is asked for (6 <= 5 is false).
bool Pkcs12File::isPinValid(const ByteArray& pin) const
{
    const auto length = static_cast<int32_t>(pin.size());
    return getMinPinLength() <= length && length <= getMaxPinLength();
}

bool Pkcs12File::hasKeypad() const
{
    return false;
}

bool Pkcs12File::hasDisplay() const
{
    return false;
}

bool Pkcs12File::isPinEntryOnKeypad() const
{
    return false;
}

bool Pkcs12File::isDisplayUsed() const
{
    return false;
}

bool Pkcs12File::isDigitalSignatureSupported() const
{
    return true;
}

std::string Pkcs12File::getFileName() const
{
    return file_.file().getFileName();
}

ByteArray Pkcs12File::readMediaId()
{
    return ByteArray("PKCS12 File::" + getFileName());
}

ByteArray Pkcs12File::askNewPassword()
{
    // The flag must cover both getPin and isPinValid, since changePin gets here without
    // creatingNewMedium and the lower limit would otherwise be 0.
    const CreatingFlag asking(askingNewPassword_);
    ByteArray password = getPin(PinRequest::NewPin);
    password.setSensitive();
    if (!isPinValid(password)) {
        password.clear();
        // Not asked again: a host that answers from a stored value would be
        // asked for ever.
        raise<PasswordLengthException>(kSource, MessageId::InvalidPinLength);
    }
    return password;
}

// Opens a closed medium or checks a password against an open one. loadFile does nothing while
// isOpened holds, so an open medium is first closed by dropping key and certificate; if the
// reading then fails it stays closed, and write refuses until it is opened again.
void Pkcs12File::verifyMediaPassword(int32_t request)
{
    ByteArray password = request == PinRequest::NewPin ? askNewPassword() : getPin(request);
    password.setSensitive();
    if (isOpened()) {
        // Read again, so that this password is checked against the MAC.
        userKey.assign(Pkcs12RsaPrivateKey());
        setUserCertificate(X509CertificatePtr());
    }
    loadFile(password);
    if (!isOpened()) {
        raiseMacInvalid();
    }
}

// Parses into locals and assigns the members only after the last check. Key and certificate are
// emptied at the start, so an exception before the assignments leaves isOpened false.
void Pkcs12File::loadFile(const ByteArray& password)
{
    if (isOpened()) {
        return;
    }
    userKey.assign(Pkcs12RsaPrivateKey());
    setUserCertificate(X509CertificatePtr());

    const ByteArray bytes = readWholeFile();
    OpensslCrypto::clearErrors();
    OpensslPkcs12Ptr p12;
    p12.fromDer(bytes);

    Pkcs12RsaPrivateKey key;
    X509CertificatePtr certificate;
    OpensslX509StackPtr others;
    if (!p12.parse(password, key, certificate, &others, kFirstPrivateKey)) {
        raise<SecurityFileException>(kSource, MessageId::ErrorReadingSecurityFileNumberKeyEntries);
    }
    OpensslCrypto::checkError(MessageId::ErrorReadingPkcs12SecurityFile, kSource);
    // userKey holds an RSA key, so another type is refused. Putting the reason on OpenSSL's queue
    // lets checkError report it like a failure of the library itself.
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        ERR_raise(ERR_LIB_EVP, EVP_R_EXPECTING_AN_RSA_KEY);
        OpensslCrypto::checkError(MessageId::ErrorReadingPkcs12SecurityFile, kSource);
    }

    std::vector<HeapObjectPtr<Pkcs12FileBankKey>> bankKeys;
    std::vector<X509CertificatePtr> foreign;
    const int count = others.get() == nullptr ? 0 : sk_X509_num(others.get());
    for (int i = 0; i < count; ++i) {
        const X509CertificatePtr other(sk_X509_value(others.get(), i));
        // The issuer's common name alone decides whether a certificate is treated as a bank key.
        if (other.getIssuerEntry(NID_commonName) == issuerName) {
            auto bankKey = makeHeapObject<Pkcs12FileBankKey>();
            bankKey->setFromCertificate(other);
            bankKeys.push_back(std::move(bankKey));
        } else {
            foreign.push_back(other);
        }
    }
    OpensslCrypto::checkError(MessageId::ErrorReadingPkcs12SecurityFile, kSource);

    // The list comes in the reverse order of the file; the file order is
    // what the next write keeps.
    std::reverse(foreign.begin(), foreign.end());
    otherCertificates = std::move(foreign);
    userKey.assign(key);
    setUserCertificate(certificate);
    rebuildBankConnections(bankKeys);
    fileOpened();
}

// Pairs neighbours only. Keys with access and usage A1, A2, B2, C1 become the connections (A1,
// A2), (none, B2) and (C1, none); the extra ++i consumes the partner. A1, B1, A2 would give three
// connections.
void Pkcs12File::rebuildBankConnections(const std::vector<HeapObjectPtr<Pkcs12FileBankKey>>& keys)
{
    bankConnections = BankConnections();
    for (size_t i = 0; i < keys.size(); ++i) {
        const HeapObjectPtr<Pkcs12FileBankKey>& key = keys[i];
        HeapObjectPtr<Pkcs12FileBankKey> partner;
        if (i + 1 < keys.size()) {
            const HeapObjectPtr<Pkcs12FileBankKey>& next = keys[i + 1];
            if (next->getCountryCode() == key->getCountryCode() &&
                next->getBankCode() == key->getBankCode() &&
                next->getUserId() == key->getUserId() &&
                next->getKeyUsage() != key->getKeyUsage()) {
                partner = next;
                ++i;
            }
        }
        HeapObjectPtr<Pkcs12FileBankKey> signatureKey;
        HeapObjectPtr<Pkcs12FileBankKey> encryptionKey;
        // partner is null for a single key, hence the test of each. The slot depends on the usage
        // and not on the position, so A2 before A1 gives the same connection.
        for (const HeapObjectPtr<Pkcs12FileBankKey>& each : {key, partner}) {
            if (each && each->getKeyUsage() == 1) {
                signatureKey = each;
            } else if (each && each->getKeyUsage() == 2) {
                encryptionKey = each;
            }
        }
        bankConnections.append(
            makeHeapObject<Pkcs12FileBankConnection>(signatureKey, encryptionKey));
    }
}

// Use this to change userCertificate: it keeps userCertificateDer in step, empty when there is no
// certificate.
void Pkcs12File::setUserCertificate(const X509CertificatePtr& certificate)
{
    userCertificate = certificate;
    userCertificateDer = certificate.isNull() ? ByteArray() : certificate.toDer();
}

HeapObjectPtr<Pkcs12FileBankConnection>
Pkcs12File::getBankConnection(const BankingAccount& account) const
{
    const uint16_t reference = account.getBankReference();
    // References count from 1: with three connections 1 to 3 are valid, and 3 reads index 2. The
    // tests run left to right, so at() is reached only with an index in range; for 0 the cast
    // would give 65535. The place of a deleted connection stays as a null entry.
    if (reference == 0 || reference > bankConnections.count() ||
        !bankConnections.at(static_cast<uint16_t>(reference - 1))) {
        raise<BankNotFoundException>(kSource, MessageId::BankNotFoundMedium);
    }
    return bankConnections.at(static_cast<uint16_t>(reference - 1));
}

HeapObjectPtr<Pkcs12FileBankKey> Pkcs12File::getBankKeyOf(const BankingAccount& account,
                                                          int32_t usage) const
{
    HeapObjectPtr<Pkcs12FileBankKey> key = getBankConnection(account)->getBankKey(usage);
    if (!key) {
        raise<KeyNotFoundException>(kSource, MessageId::BankKeysMissingBankCodeCountryCode,
                                    account.getBankCode(), account.getCountryCode());
    }
    return key;
}

void Pkcs12File::save()
{
    write(PinRequest::CurrentPin);
}

// Builds the complete file in memory and replaces the old one as the last step, so a failure
// before replaceFile leaves the file untouched.
void Pkcs12File::write(int32_t pinKind)
{
    if (!isOpened()) {
        // Writing without the key would replace the user's only copy of it
        // by a file without it.
        raise<SecurityFileException>(kSource, MessageId::ErrorCreatingPkcs12SecurityFile,
                                     "no key and certificate");
    }
    ByteArray password = pinKind == PinRequest::NewPin ? askNewPassword() : getPin(pinKind);
    password.setSensitive();

    OpensslX509StackPtr certificates;
    if (!certificates.createEmpty()) {
        // checkError comes first to report OpenSSL's own reason; the raise after it covers an
        // empty queue.
        OpensslCrypto::checkError(MessageId::ErrorCreatingPkcs12SecurityFile, kSource);
        raise<SecurityFileException>(kSource, MessageId::ErrorCreatingPkcs12SecurityFile,
                                     "OPENSSL_sk_new_null");
    }
    for (const HeapObjectPtr<Pkcs12FileBankConnection>& connection : bankConnections) {
        if (!connection) {
            continue;
        }
        // Usage 1 directly before 2 keeps the two keys of a connection adjacent, without which
        // rebuildBankConnections could not join them again.
        for (int32_t usage : {1, 2}) {
            const HeapObjectPtr<Pkcs12FileBankKey> key = connection->getBankKey(usage);
            if (key) {
                const X509CertificatePtr certificate =
                    key->getCertificate(issuerName, issuerEmail, issuerKey);
                certificates.push(certificate.get());
            }
        }
    }
    for (const X509CertificatePtr& other : otherCertificates) {
        certificates.push(other.get());
    }

    OpensslCrypto::clearErrors();
    OpensslPkcs12Ptr p12;
    p12.create(password, issuerName + " KeyStore", userKey, userCertificate, certificates.get());
    // Cleared ahead of checkError, so that the password is also cleared when that call throws.
    password.clear();
    OpensslCrypto::checkError(MessageId::ErrorCreatingPkcs12SecurityFile, kSource);
    const ByteArray bytes = p12.toDer();
    if (bytes.empty()) {
        // An empty file would lose the keys: keep the old one.
        raise<SecurityFileException>(kSource, MessageId::ErrorCreatingPkcs12SecurityFile,
                                     "i2d_PKCS12_bio");
    }
    replaceFile(bytes);
}

} // namespace SecurityApi
