/*
 * Keeps a user's two signing key pairs, their two waiting successors and the bank's certificates
 * in one password-protected PKCS#12 file. Changes are made on a copy of the four stores, which
 * updateStores writes to the file before it takes them over into memory. Between beginUpdate and
 * endUpdate the order is reversed: memory changes at once, the write waits for endUpdate, and a
 * failed write brings the old stores back. readFile and buildFile are the two directions of the
 * format and must agree on the entry names made from the issuer name and storeSuffix.
 */
#include "Pkcs12File2/Pkcs12File2.h"

#include "Common/Values/KeyTypes.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Values/MediaCodes.h"
#include "Pkcs12File/DateTime.h"
#include "Pkcs12File/OpensslCrypto.h"
#include "Pkcs12File/OpensslDigest.h"
#include "Pkcs12File/OpensslPassword.h"
#include "Pkcs12File/OpensslX509StackPtr.h"
#include "Pkcs12File/Pkcs12Ext.h"
#include "Pkcs12File/X509CertificateFactory.h"
#include "Pkcs12File/X509Name.h"
#include "Pkcs12File2/Pkcs12File2Parser.h"

#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File2/Pkcs12File2"};
constexpr int32_t kUnknownTries = 255;

// Holds the flag at true for one scope, also when an exception leaves it. The end sets false and
// not the earlier value, so an inner use would end an outer one early.
class CreatingFlag {
public:
    explicit CreatingFlag(bool& flag) noexcept : flag_(flag) { flag_ = true; }
    CreatingFlag(const CreatingFlag&) = delete;
    CreatingFlag& operator=(const CreatingFlag&) = delete;
    ~CreatingFlag() { flag_ = false; }

private:
    bool& flag_;
};

[[noreturn]] void raiseMacInvalid(SourceLine where = SourceLine::current())
{
    throw VerificationException(kUnknownTries, formatMessage(MessageId::DiskMacInvalid),
                                where.line(), kSource.text(), 0);
}

// Pairs a current store with its waiting one: 0 with 2, and 1 with 3. The index must already be in
// the range 0 to 3.
int32_t partnerOf(int32_t store) noexcept
{
    return store < 2 ? store + 2 : store - 2;
}

bool isAuthStore(int32_t store) noexcept
{
    return store == Pkcs12File2::kAuthStore || store == Pkcs12File2::kNewAuthStore;
}

void checkStoreIndex(int32_t store)
{
    // The index goes on to subscript an array of four, which does no range check of its own.
    if (store < 0 || store > 3) {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
}

// Stores hold counted keys, which are shared, not assigned.
void copyStore(Pkcs12File2::Store& to, const Pkcs12File2::Store& from)
{
    to.key.assign(from.key);
    to.certificate = from.certificate;
    to.number = from.number;
    to.version = from.version;
    to.state = from.state;
}

// Marks a current store activated, or moves a waiting key pair into its
// current store; a new store without a key changes nothing.
void activate(Pkcs12File2::Stores& stores, int32_t index)
{
    checkStoreIndex(index);
    Pkcs12File2::Store& store = stores[static_cast<size_t>(index)];
    if (index < 2) {
        store.state = 1;
        return;
    }
    if (store.key.isNull()) {
        return;
    }
    // For index 3 with a key, store 1 receives the key, certificate, number and version of store 3
    // and gets state 1, whatever it held before.
    Pkcs12File2::Store& current = stores[static_cast<size_t>(partnerOf(index))];
    copyStore(current, store);
    current.state = 1;
    // Emptied so that the same key pair is not held as both current and waiting.
    copyStore(store, Pkcs12File2::Store{});
}

// With issuer name X, store 0, number 2, version 1 and state 1 this gives "X AuthKeyStore n2 v1
// s1". readFile looks a pair up by the part before the n, so both must build it alike.
std::string friendlyName(const std::string& issuerName, int32_t index,
                         const Pkcs12File2::Store& store)
{
    return issuerName + Pkcs12File2::storeSuffix(index) + " n" + std::to_string(store.number) +
           " v" + std::to_string(store.version) + " s" + std::to_string(store.state);
}

} // namespace

int32_t Pkcs12File2::storeOfKeyType(int32_t keyType, RaiseSite site)
{
    switch (keyType) {
    case KeyType::UserSigning:
        return kAuthStore;
    case KeyType::UserSigningBuffer:
        return kNewAuthStore;
    case KeyType::UserDigitalSigning:
        return kDigStore;
    case KeyType::UserDigitalSigningBuffer:
        return kNewDigStore;
    default:
        // Raised with the site handed in, so that the error points at the caller and not at this
        // switch.
        raise<ParameterException>(site, MessageId::InvalidKeyTypePassed);
    }
}

Pkcs12File2::Pkcs12File2(const DiskFile& file, const CallBackContainer& callBackContainer,
                         std::string issuer, std::string issuerMail,
                         const Pkcs12RsaPrivateKey& signer, uint16_t signKeyBytes,
                         uint16_t digSignKeyBytes, std::string user, std::string userMail)
    : Pkcs12File(file, callBackContainer, std::move(issuer), std::move(issuerMail), signer,
                 signKeyBytes, digSignKeyBytes, std::move(user), std::move(userMail))
{
}

Pkcs12File2::~Pkcs12File2() = default;

// These texts are part of the file format: after a change, pairs in existing files would no longer
// be found. The leading space separates the suffix from the issuer name, and buildFile skips it in
// error texts by adding 1.
const char* Pkcs12File2::storeSuffix(int32_t store)
{
    switch (store) {
    case kAuthStore:
        return " AuthKeyStore";
    case kDigStore:
        return " DigKeyStore";
    case kNewAuthStore:
        return " NewAuthKeyStore";
    default:
        return " NewDigKeyStore";
    }
}

// The result refers to the member fields themselves, so writing through it changes this object. An
// index other than the first three named ones ends up at the waiting digital-signature store, so
// callers must keep to 0 to 3.
Pkcs12File2::StoreRef Pkcs12File2::store(int32_t index)
{
    switch (index) {
    case kAuthStore:
        return {userKey,       userCertificate, userCertificateDer,
                authKeyNumber, authKeyVersion,  authKeyState};
    case kDigStore:
        return {digKey,       digCertificate, digCertificateDer,
                digKeyNumber, digKeyVersion,  digKeyState};
    case kNewAuthStore:
        return {newAuthKey,       newAuthCertificate, newAuthCertificateDer,
                newAuthKeyNumber, newAuthKeyVersion,  newAuthKeyState};
    default:
        return {newDigKey,       newDigCertificate, newDigCertificateDer,
                newDigKeyNumber, newDigKeyVersion,  newDigKeyState};
    }
}

Pkcs12File2::Store Pkcs12File2::storeCopy(int32_t index) const
{
    // The cast lets a const method reuse the mapping; the references are only read here.
    const StoreRef from = const_cast<Pkcs12File2*>(this)->store(index);
    return Store{Pkcs12RsaPrivateKey(from.key), from.certificate, from.number, from.version,
                 from.state};
}

Pkcs12File2::Stores Pkcs12File2::storeCopies() const
{
    // The position in the array is the store index, so this order must match the store constants.
    return Stores{storeCopy(kAuthStore), storeCopy(kDigStore), storeCopy(kNewAuthStore),
                  storeCopy(kNewDigStore)};
}

void Pkcs12File2::clearStore(int32_t index)
{
    fillStore(index, Store{});
}

void Pkcs12File2::takeStores(const Stores& from)
{
    for (int32_t index = 0; index < 4; ++index) {
        fillStore(index, from[static_cast<size_t>(index)]);
    }
}

void Pkcs12File2::fillStore(int32_t index, const Store& from)
{
    const StoreRef to = store(index);
    to.key.assign(from.key);
    to.certificate = from.certificate;
    // A Store does not carry the encoded form, so it is made anew here and cannot drift from the
    // certificate.
    to.certificateDer = from.certificate.isNull() ? ByteArray() : from.certificate.toDer();
    to.number = from.number;
    to.version = from.version;
    to.state = from.state;
}

void Pkcs12File2::start()
{
    // An opened file is not read again, so the user is not asked for the password a second time.
    if (isFourStoreOpened()) {
        return;
    }
    setStatus(MediaStatus::VerifyBegin);
    verifyMediaPassword(PinRequest::CurrentPin);
    // Reached only after the password opened the file, since the line above throws otherwise; a
    // failed attempt leaves the counter alone.
    clearRetryCounter();
    setMediaId(readMediaId());
    setStatus(MediaStatus::VerifyEnd);
}

void Pkcs12File2::create()
{
    // The empty keys make putUserKey generate both pairs. The versions come first here: both keys
    // start with version 1 and number 2.
    setNewUserKeys(Pkcs12RsaPrivateKey(), Pkcs12RsaPrivateKey(), 1, 1, 2, 2);
    setMediaId(readMediaId());
}

void Pkcs12File2::beginUpdate()
{
    // A second call during a running update keeps the first snapshot, so a failure goes back to
    // the state before the whole update.
    if (!deferWrite) {
        storesBeforeUpdate_.emplace(storeCopies());
    }
    deferWrite = true;
}

void Pkcs12File2::endUpdate()
{
    deferWrite = false;
    // Moved to a local copy and cleared first, so that the snapshot does not outlive the update,
    // whether the write succeeds, fails or is not needed.
    const std::optional<Stores> before = storesBeforeUpdate_;
    storesBeforeUpdate_.reset();
    if (!writePending) {
        return;
    }
    writePending = false;
    // Reset before the write can throw; otherwise a request for a new password would carry over
    // into the next update.
    const int32_t pinKind = std::exchange(pendingPinKind, PinRequest::CurrentPin);
    try {
        write(pinKind);
    } catch (...) {
        // Keys the file does not hold must not reach it with a later write.
        if (before.has_value()) {
            takeStores(*before);
        }
        throw;
    }
}

ByteArray Pkcs12File2::readMediaId()
{
    return ByteArray("PKCS12 File2::" + getFileName());
}

ByteArray Pkcs12File2::askPassword(int32_t pinKind)
{
    if (pinKind == PinRequest::NewPin) {
        return askNewPassword();
    }
    // getPin serves requests other than a new password, and what it returns is marked sensitive
    // before it is handed on.
    ByteArray password = getPin(pinKind);
    password.setSensitive();
    return password;
}

void Pkcs12File2::verifyMediaPassword(int32_t request)
{
    const ByteArray password = askPassword(request);
    readFile(password);
    // Reading can end without an exception and still leave the file unopened, for example when a
    // needed pair was not found; that is reported as an invalid MAC.
    if (!isFourStoreOpened()) {
        raiseMacInvalid();
    }
}

void Pkcs12File2::readFile(const ByteArray& password)
{
    const ByteArray bytes = readWholeFile();
    OpensslCrypto::clearErrors();
    const HeapObjectPtr<Pkcs12File2Parser::ParseResults> results =
        Pkcs12File2Parser::parse(bytes, password);
    // Checked before the first store is touched, so that an error the parser left in the queue
    // does not disturb the keys in memory.
    OpensslCrypto::checkError(MessageId::ErrorReadingPkcs12SecurityFile, kSource);

    const auto take = [&](int32_t index) {
        const auto found = results->findPair(issuerName + storeSuffix(index));
        // A pair absent from the file also vanishes from memory, so that the stores mirror what
        // was read and keep nothing from an earlier file.
        if (!found) {
            clearStore(index);
            return;
        }
        fillStore(index, Store{Pkcs12RsaPrivateKey(found->key), found->certificate,
                               found->keyNumber, found->keyVersion, found->keyState});
    };
    take(kAuthStore);
    take(kDigStore);

    std::vector<HeapObjectPtr<Pkcs12FileBankKey>> bankKeys;
    for (uint32_t i = 0; i < results->otherCertificates.getCount(); ++i) {
        const X509CertificatePtr& other = results->otherCertificates[i];
        // Among the remaining certificates, those issued under this file's issuer name are the
        // bank keys; others are passed over.
        if (other.getIssuerEntry(NID_commonName) == issuerName) {
            auto bankKey = makeHeapObject<Pkcs12FileBankKey>();
            bankKey->setFromCertificate(other);
            bankKeys.push_back(std::move(bankKey));
        }
    }
    // An error from reading the bank certificates is raised before the existing connections are
    // rebuilt.
    OpensslCrypto::checkError(MessageId::ErrorReadingPkcs12SecurityFile, kSource);
    rebuildBankConnections(bankKeys);
    OpensslCrypto::checkError(MessageId::ErrorReadingPkcs12SecurityFile, kSource);
    take(kNewAuthStore);
    take(kNewDigStore);
    if (isFourStoreOpened()) {
        fileOpened();
    }
}

void Pkcs12File2::save()
{
    if (deferWrite) {
        // endUpdate looks at this mark and does the write then; several saves within one update
        // thus end in a single write.
        writePending = true;
        return;
    }
    write(PinRequest::CurrentPin);
}

void Pkcs12File2::write(int32_t pinKind)
{
    writeStores(storeCopies(), pinKind);
}

void Pkcs12File2::updateStores(const std::function<void(Stores&)>& change, int32_t pinKind)
{
    // The change works on a copy, so an exception from it leaves both memory and file as they
    // were.
    Stores changed = storeCopies();
    change(changed);
    // Memory takes the change at once so that later steps of the same update build on it;
    // endUpdate undoes it if the file cannot be written.
    if (deferWrite) {
        takeStores(changed);
        writePending = true;
        if (pinKind == PinRequest::NewPin) {
            // A medium converted from another file must not replace it
            // before everything else has been carried over.
            pendingPinKind = PinRequest::NewPin;
        }
        return;
    }
    // The file comes first: if the write throws, the line below is not reached and memory still
    // matches the old file.
    writeStores(changed, pinKind);
    takeStores(changed);
}

void Pkcs12File2::writeStores(const Stores& stores, int32_t pinKind)
{
    const ByteArray password = askPassword(pinKind);
    const ByteArray bytes =
        buildFile(issuerName, issuerEmail, issuerKey, password, bankConnections, stores);
    if (bytes.empty()) {
        // An empty file would lose the keys: keep the old one.
        raise<SecurityFileException>(kSource, MessageId::ErrorCreatingPkcs12SecurityFile,
                                     "i2d_PKCS12_bio");
    }
    replaceFile(bytes);
}

// Changes memory only; the key reaches the file with the next save. Working on a copy keeps the
// stores unchanged if putUserKey throws.
void Pkcs12File2::setUserKey(int32_t index, const Pkcs12RsaPrivateKey& key, int32_t version,
                             int32_t number)
{
    Stores changed = storeCopies();
    putUserKey(changed, index, key, version, number);
    takeStores(changed);
}

void Pkcs12File2::generateUserKey(int32_t index)
{
    // The empty key asks for a generated one, and the two values of -1 ask putUserKey to work out
    // version and number itself.
    updateStores([&](Stores& stores) { putUserKey(stores, index, Pkcs12RsaPrivateKey(), -1, -1); },
                 PinRequest::CurrentPin);
}

// Fills one store of the given copy and touches neither the file nor the member stores. A negative
// version or number means it is derived from the store and its partner, and a null key means a new
// one is generated.
void Pkcs12File2::putUserKey(Stores& stores, int32_t index, const Pkcs12RsaPrivateKey& key,
                             int32_t version, int32_t number)
{
    checkStoreIndex(index);
    const CreatingFlag creating(creatingNewMedium);
    // Checked before anything changes, so that a refusal leaves the store
    // as it was.
    if (userName.empty() && userEmail.empty()) {
        raise<ParameterException>(kSource, MessageId::MissingParametersCertificateGeneration);
    }
    Store& target = stores[static_cast<size_t>(index)];
    const Store& partner = stores[static_cast<size_t>(partnerOf(index))];
    // A waiting store with number 0 and version 0 beside a current one with number 2 and version 3
    // gets number 2 and version 4. Taking the larger of both versions keeps the count rising even
    // if the waiting store was already ahead.
    const int32_t newNumber = number >= 0 ? number : std::max(target.number, partner.number);
    const int32_t newVersion =
        version >= 0 ? version : std::max(target.version, partner.version) + 1;

    Pkcs12RsaPrivateKey newKey(key);
    if (newKey.isNull()) {
        // The lengths are given in bytes, so 256 asks for a 2048-bit key. Store and partner share
        // one length setting.
        const uint32_t bits = 8u * (isAuthStore(index) ? signKeyLength : digSignKeyLength);
        if (bits < kMinGeneratedKeyBits) {
            raise<SecurityFileException>(kSource, MessageId::ErrorCreatingPkcs12SecurityFile,
                                         "key shorter than 1024 bits");
        }
        OpensslCrypto::clearErrors();
        // The public exponent is 65537, written as three big-endian bytes.
        newKey.generate(bits, ByteArray::fromHex("010001"));
        OpensslCrypto::checkError(MessageId::ErrorCreatingPkcs12SecurityFile, kSource);
    }
    // The certificate is made before the key is assigned, so a failure here leaves the target
    // store unchanged.
    target.certificate = makeSelfSignedCertificate(userName, userEmail, newKey,
                                                   X509CertificateFactory::kNonRepudiation);
    // The state is not set here: the store keeps the one it had until it is activated.
    target.key.assign(newKey);
    target.number = newNumber;
    target.version = newVersion;
}

// The four numbers are all plain integers, so the order matters: both versions come before both
// numbers. The two keys are placed in one change and therefore reach the file together or not at
// all.
void Pkcs12File2::setNewUserKeys(const Pkcs12RsaPrivateKey& authKey,
                                 const Pkcs12RsaPrivateKey& digKeyIn, int32_t authVersion,
                                 int32_t digVersion, int32_t authNumber, int32_t digNumber)
{
    updateStores(
        [&](Stores& stores) {
            putUserKey(stores, kAuthStore, authKey, authVersion, authNumber);
            putUserKey(stores, kDigStore, digKeyIn, digVersion, digNumber);
        },
        PinRequest::NewPin);
}

// Affects memory only and needs a later save; activateStoreAndSave does both through updateStores.
void Pkcs12File2::activateStore(int32_t index)
{
    Stores changed = storeCopies();
    activate(changed, index);
    takeStores(changed);
}

void Pkcs12File2::activateStoreAndSave(int32_t index)
{
    updateStores([index](Stores& stores) { activate(stores, index); }, PinRequest::CurrentPin);
}

ByteArray Pkcs12File2::serialize(const ByteArray& password) const
{
    return buildFile(issuerName, issuerEmail, issuerKey, password, bankConnections, storeCopies());
}

ByteArray Pkcs12File2::createUploadData(
    const std::string& issuerName, const std::string& issuerEmail,
    const Pkcs12RsaPrivateKey& issuerKey, const ByteArray& password,
    const BankConnections& bankConnections, const std::string& userName,
    const std::string& userEmail, const Pkcs12RsaPrivateKey& authKey, int32_t authNumber,
    int32_t authVersion, const Pkcs12RsaPrivateKey& digKey, int32_t digNumber, int32_t digVersion)
{
    const X509CertificatePtr authCertificate = makeSelfSignedCertificate(
        userName, userEmail, authKey, X509CertificateFactory::kNonRepudiation);
    const X509CertificatePtr digCertificate = makeSelfSignedCertificate(
        userName, userEmail, digKey, X509CertificateFactory::kNonRepudiation);
    // Both pairs are entered as active with state 1, and the two waiting stores stay empty, so
    // buildFile leaves them out.
    const Stores stores{
        Store{Pkcs12RsaPrivateKey(authKey), authCertificate, authNumber, authVersion, 1},
        Store{Pkcs12RsaPrivateKey(digKey), digCertificate, digNumber, digVersion, 1}, Store{},
        Store{}};
    return buildFile(issuerName, issuerEmail, issuerKey, password, bankConnections, stores);
}

// Steps that fail leave their reason in OpenSSL's error queue and clear a flag instead of
// throwing, so that the raw OpenSSL objects are released before the check at the end raises the
// error.
ByteArray Pkcs12File2::buildFile(const std::string& issuerName, const std::string& issuerEmail,
                                 const Pkcs12RsaPrivateKey& issuerKey, const ByteArray& password,
                                 const BankConnections& bankConnections, const Stores& stores)
{
    OpensslCrypto::clearErrors();
    OpensslX509StackPtr bankCertificates;
    if (!bankCertificates.createEmpty()) {
        OpensslCrypto::checkError(MessageId::ErrorCreatingPkcs12SecurityFile, kSource);
    }
    for (const HeapObjectPtr<Pkcs12FileBankConnection>& connection : bankConnections) {
        // Empty slots in the list and missing keys are passed over, so a connection adds at most
        // two certificates, one for each usage.
        if (!connection) {
            continue;
        }
        for (int32_t usage : {1, 2}) {
            const HeapObjectPtr<Pkcs12FileBankKey> key = connection->getBankKey(usage);
            if (key) {
                bankCertificates.push(
                    key->getCertificate(issuerName, issuerEmail, issuerKey).get());
            }
        }
    }

    // The text pointer used below belongs to this object, which therefore has to live until the
    // container is made.
    const OpensslPassword pass(password);
    const char* passText = pass.text();
    STACK_OF(PKCS7)* safes = nullptr;
    bool complete = true;
    for (int32_t index = 0; index < 4 && complete; ++index) {
        const Store& each = stores[static_cast<size_t>(index)];
        const bool current = index < 2;
        if (current && (each.key.isNull() || each.certificate.isNull())) {
            // A file without a current key pair would never open again.
            ERR_raise_data(ERR_LIB_PKCS12, ERR_R_PASSED_NULL_PARAMETER, "%s",
                           storeSuffix(index) + 1);
            complete = false;
            break;
        }
        // A waiting store may be empty. If just one of key and certificate is there, the store
        // still goes to the call below and is not dropped silently.
        if (each.key.isNull() && each.certificate.isNull()) {
            continue;
        }
        const std::string name = friendlyName(issuerName, index, each);
        // The bank certificates go with store 0 alone, so that they are not repeated for the other
        // pairs. The list of safes starts as null and is passed by address, so the calls add to
        // the same list.
        if (PKCS12EXT_addKeyAndCertificate(
                &safes, passText, name.c_str(), each.key.get(), each.certificate.get(),
                index == 0 ? bankCertificates.get() : nullptr, 0, 0, 0, 0) != 1) {
            // A failure that queued no reason gets one here; otherwise the final check would find
            // nothing to raise.
            if (ERR_peek_error() == 0) {
                ERR_raise_data(ERR_LIB_X509, X509_R_KEY_VALUES_MISMATCH, "%s",
                               storeSuffix(index) + 1);
            }
            complete = false;
        }
    }
    PKCS12* p12 = nullptr;
    if (complete) {
        p12 = PKCS12EXT_createFromSafes(safes, passText, 0, 0);
    }
    if (p12 == nullptr) {
        // Without a container the safes are released here. A null list, left when the first store
        // was already refused, is accepted.
        sk_PKCS7_pop_free(safes, PKCS7_free);
    }
    ByteArray bytes;
    // An error queued by an earlier step, even one that did not stop the work, prevents the
    // encoding.
    if (ERR_peek_error() == 0 && p12 != nullptr) {
        unsigned char* der = nullptr;
        const int length = i2d_PKCS12(p12, &der);
        if (length > 0) {
            bytes = ByteArray(der, static_cast<uint32_t>(length));
        }
        OPENSSL_free(der);
    }
    PKCS12_free(p12);
    // Comes after the last free because it may throw. If the queue is empty and the encoding still
    // gave nothing, the caller receives an empty array, which writeStores refuses.
    OpensslCrypto::checkError(MessageId::ErrorCreatingPkcs12SecurityFile, kSource);
    return bytes;
}

// Empty parts are left out of the name. With both empty the name has no entries, which putUserKey
// rules out before it calls this.
X509CertificatePtr Pkcs12File2::makeSelfSignedCertificate(const std::string& commonName,
                                                          const std::string& email,
                                                          const Pkcs12RsaPrivateKey& key,
                                                          uint32_t keyUsage)
{
    const auto name = makeHeapObject<X509Name>();
    if (!commonName.empty()) {
        name->addEntry(NID_commonName, commonName);
    }
    if (!email.empty()) {
        name->addEntry(NID_pkcs9_emailAddress, email);
    }
    const auto factory = makeHeapObject<X509CertificateFactory>();
    factory->digest = OpensslDigest(OpensslDigest::kSha256);
    // Issuer and subject share one name object, which together with signing by the key's own
    // private part makes the certificate self-signed.
    factory->issuerName = name;
    factory->subjectName = name;
    factory->hasNotBefore = true;
    factory->notBefore = DateTime::now();
    factory->hasNotAfter = true;
    // Read as local time: one hour east of UTC it is written as 22:59:59, while west of UTC the
    // factory caps it at the last second of 9999.
    factory->notAfter = DateTime(9999, 12, 31, 23, 59, 59);
    factory->notAfter.subSecond = 999999;
    // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
    factory->version = 2;
    factory->signingKey.assign(key);
    if (!key.isNull()) {
        // The factory rebuilds the key from its public numbers, so the private part is used for
        // signing alone.
        factory->setPublicKey(key);
    }
    factory->keyUsage = keyUsage;
    OpensslCrypto::clearErrors();
    // No serial number was set, so the factory derives one; true puts the key identifiers in front
    // of the key usage.
    return factory->build(true);
}

} // namespace SecurityApi
