/*
 * Provides an in-memory medium with its managers and factory, so that code written against the
 * library's media classes can be tested without a card or key file. The factory owns the
 * companions. The bank manager, key-state manager and public-key store all work on the bank
 * entries of one FakeMedia, found by the bank reference in an account, which is a position counted
 * from 1. The key manager and certificate manager do not consult those entries. Tests steer the
 * outcome through settings, scripted verifications and one-shot failures.
 */
#include "support/FakeMedia.h"

#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/CertificateNotFoundException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Messages/Messages.h"
#include "Common/Text/StringFunctions.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/SecurityApiConstants.h"
#include "support/ScriptedCallbacks.h"

#include <utility>

using namespace SecurityApi;

namespace ZsTest {

namespace {

const char* const kSource = "tests/support/FakeMedia";

[[noreturn]] void refusedCompanion(const char* getter)
{
    throw NotSupportedException(formatMessage(208, getter), __LINE__, kSource);
}

// The pointer is borrowed and the factory keeps ownership. Installing another companion destroys
// the old one, so a pointer fetched earlier must not be used after that.
template <class T> T* installedOrRefused(const std::unique_ptr<T>& companion, const char* getter)
{
    if (!companion) {
        refusedCompanion(getter);
    }
    return companion.get();
}

} // namespace

// --- FakeMedia ---------------------------------------------------------------

FakeMedia::FakeMedia(const CallBackContainer& callbacks, FakeMediumSettings settings)
    : Media(callbacks), settings_(std::move(settings)), pin_(sensitiveText("1234")),
      remainingTries_(settings_.pinTries),
      entries_(static_cast<size_t>(settings_.bankCount > 0 ? settings_.bankCount : 0))
{
}

void FakeMedia::start()
{
    // create() sets the same flag, so a start after a create is refused as well as a second start.
    if (started_) {
        throw InitMediaException(formatMessage(307), __LINE__, kSource);
    }
    setMediaId(readMediaId());
    // Set last, so a failure while reading the medium id leaves the medium unstarted and start()
    // can be tried again.
    started_ = true;
}

void FakeMedia::create()
{
    // The new PIN is fetched before anything changes, so if the request throws, the old PIN and
    // the started state stay. The count of remaining tries is not touched.
    pin_ = getPin(PinRequest::NewPin);
    setMediaId(readMediaId());
    started_ = true;
}

void FakeMedia::changePin()
{
    // A wrong current PIN is reported with the remaining tries but does not use one up, unlike in
    // verifyMediaPassword().
    if (getPin(PinRequest::CurrentPin) != pin_) {
        throw VerificationException(remainingTries_, "Wrong PIN.", __LINE__, kSource, 0);
    }
    // The assignment happens only once the new PIN has arrived, so an exception from the second
    // request keeps the old PIN in force.
    pin_ = getPin(PinRequest::NewPin);
}

bool FakeMedia::isDigitalPinChangeSupported() const
{
    // Without a digital PIN, this and the other digital-PIN queries hand over to Media, so the
    // base class's own behaviour shows through and the digital settings have no effect.
    return hasDigitalPin() ? true : Media::isDigitalPinChangeSupported();
}

int32_t FakeMedia::getMaxDigitalPinLength() const
{
    return hasDigitalPin() ? settings_.maxDigitalPinLength : Media::getMaxDigitalPinLength();
}

int32_t FakeMedia::getMinDigitalPinLength() const
{
    return hasDigitalPin() ? settings_.minDigitalPinLength : Media::getMinDigitalPinLength();
}

bool FakeMedia::isDigitalPinNumeric() const
{
    return hasDigitalPin() ? settings_.digitalPinNumeric : Media::isDigitalPinNumeric();
}

bool FakeMedia::isDigitalPinValid(const ByteArray& pin) const
{
    if (!hasDigitalPin()) {
        return Media::isDigitalPinValid(pin);
    }
    const auto length = static_cast<int32_t>(pin.size());
    // Both limits are inclusive: with limits of 5 and 8, lengths 5 and 8 pass and 9 fails. The
    // digits are checked only if the settings ask for a numeric PIN.
    return length >= settings_.minDigitalPinLength && length <= settings_.maxDigitalPinLength &&
           (!settings_.digitalPinNumeric || isNumeric(pin));
}

int32_t FakeMedia::getMaxPukLength() const
{
    return settings_.maxPukLength > 0 ? settings_.maxPukLength : Media::getMaxPukLength();
}

int32_t FakeMedia::getMinPukLength() const
{
    // The maximum decides whether the settings apply, for the minimum too. A minimum set without a
    // maximum is ignored, and both values then come from Media, so the pair stays consistent.
    return settings_.maxPukLength > 0 ? settings_.minPukLength : Media::getMinPukLength();
}

int32_t FakeMedia::getMaxDigitalPukLength() const
{
    return settings_.maxDigitalPukLength > 0 ? settings_.maxDigitalPukLength
                                             : Media::getMaxDigitalPukLength();
}

int32_t FakeMedia::getMinDigitalPukLength() const
{
    // Follows the digital maximum in the same way; the ordinary PUK lengths play no part.
    return settings_.maxDigitalPukLength > 0 ? settings_.minDigitalPukLength
                                             : Media::getMinDigitalPukLength();
}

bool FakeMedia::isPinValid(const ByteArray& pin) const
{
    const auto length = static_cast<int32_t>(pin.size());
    // Unlike the digital PIN check, this one has no fallback to Media: the settings always decide.
    return length >= settings_.minPinLength && length <= settings_.maxPinLength &&
           (!settings_.pinNumeric || isNumeric(pin));
}

std::string FakeMedia::getFileName() const
{
    if (settings_.fileName.empty()) {
        throw NotSupportedException(formatMessage(215), __LINE__, kSource);
    }
    return settings_.fileName;
}

ByteArray FakeMedia::readMediaId()
{
    return ByteArray(settings_.mediumId);
}

void FakeMedia::verifyMediaPassword(int32_t request)
{
    // The request is recorded before any outcome is chosen, so refused, scripted and keypad
    // verifications are all listed.
    verifyRequests_.push_back(request);
    if (!verificationScript_.empty()) {
        // The outcome leaves the queue before it runs, so one that throws is still used up and the
        // next call meets the following one. An outcome that returns counts as a successful
        // verification, and the remaining tries stay as they were.
        std::function<void()> outcome = std::move(verificationScript_.front());
        verificationScript_.pop_front();
        outcome();
        return;
    }
    // Keypad entry succeeds without asking the host for a PIN, and does so even when no tries are
    // left.
    if (settings_.pinEntryOnKeypad) {
        return;
    }
    // Checked before the PIN is requested, so a blocked medium does not bother the host.
    if (remainingTries_ <= 0) {
        throw AuthenticationBlockedException("PIN blocked.", __LINE__, kSource, 0);
    }
    const ByteArray entered = getPin(request);
    if (entered != pin_) {
        // Counted down before the throw, so the exception carries the tries that are left. With
        // pinTries at 3, wrong PINs report 2, 1 and 0, and the fourth call finds the PIN blocked.
        --remainingTries_;
        throw VerificationException(remainingTries_, "Wrong PIN.", __LINE__, kSource, 0);
    }
    // A correct PIN restores the full number of tries.
    remainingTries_ = settings_.pinTries;
}

void FakeMedia::setPin(std::string_view pin)
{
    // Only the stored PIN changes. A medium that is already blocked stays blocked.
    pin_ = sensitiveText(pin);
}

void FakeMedia::scriptVerification(std::function<void()> outcome)
{
    verificationScript_.push_back(std::move(outcome));
}

std::optional<FakeBankEntry>& FakeMedia::entryAt(int32_t position)
{
    // Positions run from 1 to the number of slots. The slot returned may be empty, which lets
    // callers fill or clear it through the reference.
    if (position < 1 || position > static_cast<int32_t>(entries_.size())) {
        throw ParameterException(formatMessage(174), __LINE__, kSource);
    }
    return entries_[static_cast<size_t>(position - 1)];
}

void FakeMedia::putEntry(int32_t position, const BankingAccount& account)
{
    std::optional<FakeBankEntry>& slot = entryAt(position);
    // An occupied slot keeps its key state and stored keys when the account is replaced; only an
    // empty slot starts with a fresh entry.
    if (!slot) {
        slot.emplace();
    }
    slot->account = account;
    // The stored copy carries the number of its slot, whatever reference the caller's account had.
    slot->account.setBankReference(static_cast<int16_t>(position));
}

FakeBankEntry& FakeMedia::entryFor(const BankingAccount& account)
{
    return entryAtReference(account.getBankReference());
}

FakeBankEntry& FakeMedia::entryAtReference(uint16_t bankReference)
{
    // The range tests come first because the index is formed from bankReference - 1, which would
    // wrap round for 0. Unlike entryAt(), an empty slot is an error here, so callers can use the
    // entry at once.
    if (bankReference < 1 || bankReference > entries_.size() || !entries_[bankReference - 1u]) {
        throw BankNotFoundException(formatMessage(19), __LINE__, kSource);
    }
    return *entries_[bankReference - 1u];
}

// --- FakeBankManager -----------------------------------------------------------

FakeBankManager::FakeBankManager(FakeMedia* medium) : BankManager(medium) {}

FakeMedia& FakeBankManager::medium() const
{
    // The constructor takes a FakeMedia, so the medium held by the base class can be cast back to
    // it.
    return *static_cast<FakeMedia*>(getMedium());
}

void FakeBankManager::failNext(std::function<void()> failure)
{
    // Only one failure is held: setting another before it runs replaces the first.
    failure_ = std::move(failure);
}

void FakeBankManager::runScriptedFailure()
{
    if (failure_) {
        // The failure is cleared before it runs, so it strikes once even though it normally leaves
        // by an exception. The explicit nullptr is needed because a moved-from std::function has
        // no guaranteed state. If the function returns, the calling operation carries on.
        std::function<void()> failure = std::move(failure_);
        failure_ = nullptr;
        failure();
    }
}

void FakeBankManager::deleteBank(const BankingAccount& account)
{
    runScriptedFailure();
    // Clearing the slot drops the key state and stored keys along with the account. Clearing an
    // empty slot changes nothing.
    medium().entryAt(getBankReference(account)).reset();
}

int32_t FakeBankManager::getBankCount()
{
    return medium().settings().bankCount;
}

int32_t FakeBankManager::getUsedBankCount()
{
    int32_t used = 0;
    for (int32_t position = 1; position <= getBankCount(); ++position) {
        // Reads the slots directly instead of through readEntry(), so counting neither adds to the
        // recorded positions nor sets off a scripted failure. An entry whose account isValidBank()
        // rejects counts as free.
        const std::optional<FakeBankEntry>& entry = medium().entryAt(position);
        used += entry && isValidBank(entry->account) ? 1 : 0;
    }
    return used;
}

int32_t FakeBankManager::getMaxCustomerIdCount()
{
    return medium().settings().maxCustomerIdCount;
}

int32_t FakeBankManager::getMaxCustomerIdsPerBank()
{
    return medium().settings().maxCustomerIdsPerBank;
}

int32_t FakeBankManager::getMediumLimit()
{
    return medium().settings().mediumLimit;
}

BankingAccount FakeBankManager::readEntry(int32_t position)
{
    // Recorded ahead of the scripted failure, so a read that fails is listed too.
    readPositions_.push_back(position);
    runScriptedFailure();
    BankingAccount account;
    // A position that is out of range or empty is no error: the caller gets a default account that
    // carries the requested position.
    if (position >= 1 && position <= getBankCount()) {
        if (const std::optional<FakeBankEntry>& entry = medium().entryAt(position); entry) {
            account = entry->account;
        }
    }
    account.setBankReference(static_cast<int16_t>(position));
    return account;
}

void FakeBankManager::updateBankingAccount(const BankingAccount& oldAccount,
                                           BankingAccount& newAccount)
{
    runScriptedFailure();
    // The old account alone selects the slot. The new one is given the same reference, so the
    // caller can go on using it to address the entry.
    const uint16_t position = getBankReference(oldAccount);
    medium().putEntry(position, newAccount);
    newAccount.setBankReference(static_cast<int16_t>(position));
}

void FakeBankManager::addBankingAccount(BankingAccount& account)
{
    runScriptedFailure();
    for (int32_t position = 1; position <= getBankCount(); ++position) {
        const std::optional<FakeBankEntry>& entry = medium().entryAt(position);
        // The lowest free position wins: with 1 and 3 in use, the account goes to 2. A slot
        // holding an account that isValidBank() rejects is reused, and putEntry() then keeps its
        // earlier key state and keys.
        if (!entry || !isValidBank(entry->account)) {
            medium().putEntry(position, account);
            account.setBankReference(static_cast<int16_t>(position));
            return;
        }
    }
    // Reached only when every position holds a valid bank.
    throw SimpleException(formatMessage(6), __LINE__, kSource);
}

void FakeBankManager::updateInfoUserKey(const BankingAccount& account, const KeyInfo& signingKey,
                                        const KeyInfo& decryptionKey, const KeyInfo& digitalKey)
{
    // Without this setting the medium behaves like one that does not override the call, and the
    // base class decides the outcome.
    if (!medium().settings().userKeyInfo) {
        BankManager::updateInfoUserKey(account, signingKey, decryptionKey, digitalKey);
        return;
    }
    medium().entryFor(account).userKeyInfo = {signingKey, decryptionKey, digitalKey};
}

// --- FakeKeyManager ------------------------------------------------------------

FakeKeyManager::KeyIdentifierPtr FakeKeyManager::make(int32_t keyType, const char* operation,
                                                      const BankingAccount& account) const
{
    // Tests can refuse single key types. Otherwise the identifier is made from type and account
    // alone, without checking that the account has an entry or that such a key exists.
    if (refused_.count(keyType) != 0) {
        throw NotSupportedException(formatMessage(208, operation), __LINE__, kSource);
    }
    return KeyIdentifier::create(keyType, account);
}

FakeKeyManager::KeyIdentifierPtr FakeKeyManager::getEncryptionKey(const BankingAccount& account)
{
    return make(KeyType::BankEncryption, "getEncryptionKey", account);
}

FakeKeyManager::KeyIdentifierPtr FakeKeyManager::getDecryptionKey(const BankingAccount& account)
{
    return make(KeyType::UserDecryption, "getDecryptionKey", account);
}

FakeKeyManager::KeyIdentifierPtr FakeKeyManager::getSigningKey(const BankingAccount& account)
{
    return make(KeyType::UserSigning, "getSigningKey", account);
}

FakeKeyManager::KeyIdentifierPtr FakeKeyManager::getVerifySignKey(const BankingAccount& account)
{
    return make(KeyType::BankSignature, "getVerifySignKey", account);
}

FakeKeyManager::KeyIdentifierPtr FakeKeyManager::getSigningKeyBuffer(const BankingAccount& account)
{
    // The buffer getters do not look at the buffered flags of the key state, so they answer even
    // when no key is buffered.
    return make(KeyType::UserSigningBuffer, "getSigningKeyBuffer", account);
}

FakeKeyManager::KeyIdentifierPtr
FakeKeyManager::getDecryptionKeyBuffer(const BankingAccount& account)
{
    return make(KeyType::UserDecryptionBuffer, "getDecryptionKeyBuffer", account);
}

FakeKeyManager::KeyIdentifierPtr FakeKeyManager::getDigitalSigningKey(const BankingAccount& account)
{
    return make(KeyType::UserDigitalSigning, "getDigitalSigningKey", account);
}

FakeKeyManager::KeyIdentifierPtr
FakeKeyManager::getDigitalSigningKeyBuffer(const BankingAccount& account)
{
    return make(KeyType::UserDigitalSigningBuffer, "getDigitalSigningKeyBuffer", account);
}

// --- FakeKeyStateManager -------------------------------------------------------

KeyState FakeKeyStateManager::getKeyState(const BankingAccount& account)
{
    return medium_->entryFor(account).keyState;
}

void FakeKeyStateManager::lockKeys(const BankingAccount& account)
{
    medium_->entryFor(account).keyState.setLocked(true);
}

void FakeKeyStateManager::unlockKeys(const BankingAccount& account)
{
    medium_->entryFor(account).keyState.setLocked(false);
}

void FakeKeyStateManager::activateKey(const KeyIdentifier& key)
{
    // An unknown account throws here, before the note is written, so the notes list only
    // activations that found their entry.
    FakeBankEntry& entry = medium_->entryFor(key.getBankingAccount());
    const int32_t type = key.getKeyType();
    medium_->note("activate " + std::to_string(type));
    // Without the digitalSignatureKey setting these types go on to activatedState() like the
    // others.
    if ((type == KeyType::UserDigitalSigning || type == KeyType::UserDigitalSigningBuffer) &&
        medium_->settings().digitalSignatureKey) {
        // The digital-signature key has no flag of its own in the key state.
        return;
    }
    // Signing and decryption buffers are taken over together: activating either one clears both
    // buffered flags and marks both user keys active.
    if (type == KeyType::UserSigningBuffer || type == KeyType::UserDecryptionBuffer) {
        entry.keyState.setDecryptionKeyBuffered(false)
            .setSignatureKeyBuffered(false)
            .setUserCipherKeyActive(true)
            .setUserSigningKeyActive(true);
        return;
    }
    // The last argument says whether a bank key of this type has been stored for the account, so
    // the new state can depend on it.
    entry.keyState = activatedState(entry.keyState, type, entry.bankKeys.count(type) != 0);
}

void FakeKeyStateManager::deactivateKey(const KeyIdentifier& key)
{
    FakeBankEntry& entry = medium_->entryFor(key.getBankingAccount());
    entry.keyState = deactivatedState(entry.keyState, key.getKeyType());
}

void FakeKeyStateManager::setRah(uint16_t bankReference, bool rah)
{
    // Addressed by number instead of by account, but an empty position is refused just the same.
    medium_->entryAtReference(bankReference).keyState.setRah(rah);
}

// --- FakePublicKeyStore --------------------------------------------------------

PublicKeyRSA FakePublicKeyStore::getKey(const KeyIdentifier& key)
{
    const int32_t type = key.getKeyType();
    if (type != KeyType::BankSignature && type != KeyType::BankEncryption) {
        // A user key can be read only if the entry holds one of that type. A missing entry and a
        // missing key end in the same ParameterException, so the lookup error is swallowed here.
        try {
            const FakeBankEntry& entry = medium_->entryFor(key.getBankingAccount());
            if (const auto user = entry.userKeys.find(type); user != entry.userKeys.end()) {
                return user->second;
            }
        } catch (const BaseException&) {
            // No entry: refused like any other user key.
        }
        throw ParameterException(formatMessage(287), __LINE__, kSource);
    }
    // For bank keys the two cases stay apart: a missing entry gives BankNotFoundException, a
    // missing key KeyNotFoundException.
    const FakeBankEntry& entry = medium_->entryFor(key.getBankingAccount());
    const auto found = entry.bankKeys.find(type);
    if (found == entry.bankKeys.end()) {
        throw KeyNotFoundException("Bank key not found.", __LINE__, kSource);
    }
    return found->second;
}

void FakePublicKeyStore::setKey(const KeyIdentifier& key, const PublicKeyRSA& publicKey)
{
    // Runs before the entry is looked up, so a key it refuses changes nothing. An accepted key
    // replaces an earlier one of the same type.
    requireBankKey(key);
    medium_->entryFor(key.getBankingAccount()).bankKeys[key.getKeyType()] = publicKey;
}

// --- FakeCertificateManager ----------------------------------------------------

Certificate FakeCertificateManager::readCertificate(const KeyIdentifier& key)
{
    // Certificates are found by key type alone. The account in the identifier is not consulted, so
    // all banks share one certificate per type. An empty stored value counts as not found.
    const auto found = certificates_.find(key.getKeyType());
    if (found == certificates_.end() || found->second.empty()) {
        throw CertificateNotFoundException(formatMessage(82), __LINE__, kSource);
    }
    return Certificate(std::string(Constants::X509CertificateType), found->second);
}

void FakeCertificateManager::putCertificate(int32_t keyType, const ByteArray& der)
{
    certificates_[keyType] = der;
}

// --- FakeMediaFactory ----------------------------------------------------------

FakeMediaFactory::FakeMediaFactory(const CallBackContainer& callbacks, FakeMediumSettings settings)
{
    medium_ = std::make_unique<FakeMedia>(withFactoryContext(callbacks), std::move(settings));
    // The medium must exist by this point, because three of the companions receive its bare
    // pointer. They do not own it, and it has to last as long as they are used.
    bankManager_ = std::make_unique<FakeBankManager>(medium_.get());
    keyManager_ = std::make_unique<FakeKeyManager>();
    keyStateManager_ = std::make_unique<FakeKeyStateManager>(medium_.get());
    publicKeyStore_ = std::make_unique<FakePublicKeyStore>(medium_.get());
    certificateManager_ = std::make_unique<FakeCertificateManager>();
}

FakeMediaFactory::~FakeMediaFactory() = default;

HeapObjectPtr<FakeMediaFactory> FakeMediaFactory::create(const CallBackContainer& callbacks,
                                                         FakeMediumSettings settings)
{
    return makeHeapObject<FakeMediaFactory>(callbacks, std::move(settings));
}

HybridEncrypter* FakeMediaFactory::getHybridEncrypter()
{
    return installedOrRefused(hybridEncrypter_, "getHybridEncrypter");
}

HybridDecrypter* FakeMediaFactory::getHybridDecrypter()
{
    return installedOrRefused(hybridDecrypter_, "getHybridDecrypter");
}

Signer* FakeMediaFactory::getSigner()
{
    return installedOrRefused(signer_, "getSigner");
}

SignatureVerifier* FakeMediaFactory::getSignatureVerifier()
{
    return installedOrRefused(signatureVerifier_, "getSignatureVerifier");
}

SignatureCountManager* FakeMediaFactory::getSignatureCountManager()
{
    return installedOrRefused(signatureCountManager_, "getSignatureCountManager");
}

KeyGenerator* FakeMediaFactory::getKeyGenerator()
{
    return installedOrRefused(keyGenerator_, "getKeyGenerator");
}

KeyInfoManager* FakeMediaFactory::getKeyInfoManager()
{
    return installedOrRefused(keyInfoManager_, "getKeyInfoManager");
}

CertificateManager* FakeMediaFactory::getCertificateManager()
{
    // Every request is counted, including those answered with null or an exception.
    ++certificateRequests_;
    // The modes cover the three answers a caller may meet: a manager, a null pointer, or a
    // NotSupportedException thrown after the switch.
    switch (certificateMode_) {
    case CertificateManagerMode::Present:
        return certificateManager_.get();
    case CertificateManagerMode::Null:
        return nullptr;
    case CertificateManagerMode::Refused:
        break;
    }
    throw NotSupportedException(formatMessage(81), __LINE__, kSource);
}

void FakeMediaFactory::setHybridEncrypter(std::unique_ptr<HybridEncrypter> encrypter)
{
    // Ownership passes to the factory, as with the setters below. Passing null removes the
    // companion, and its getter refuses again.
    hybridEncrypter_ = std::move(encrypter);
}

void FakeMediaFactory::setHybridDecrypter(std::unique_ptr<HybridDecrypter> decrypter)
{
    hybridDecrypter_ = std::move(decrypter);
}

void FakeMediaFactory::setSigner(std::unique_ptr<Signer> signer)
{
    signer_ = std::move(signer);
}

void FakeMediaFactory::setSignatureVerifier(std::unique_ptr<SignatureVerifier> verifier)
{
    signatureVerifier_ = std::move(verifier);
}

void FakeMediaFactory::setSignatureCountManager(std::unique_ptr<SignatureCountManager> manager)
{
    signatureCountManager_ = std::move(manager);
}

void FakeMediaFactory::setKeyGenerator(std::unique_ptr<KeyGenerator> generator)
{
    keyGenerator_ = std::move(generator);
}

void FakeMediaFactory::setKeyInfoManager(std::unique_ptr<KeyInfoManager> manager)
{
    keyInfoManager_ = std::move(manager);
}

} // namespace ZsTest
