/*
 * Keeps the lock, activation and validation flags of bank entries in the card's notepad records
 * and ties validated bank keys to a stored hash value. An account's bank reference is the record
 * number, and each change of flags goes through changeState. Activating a bank key requires it in
 * the public-key store, sets the flags and then has the bank manager record the hash.
 * getBankKeyHashValues later recomputes that hash from the stored key and compares the two.
 */
#include "SeccosCard/SeccosKeyStateManager.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/HashValueInfo.h"
#include "Common/Values/KeyStateContainer.h"
#include "Common/Values/KeyTypes.h"
#include "SeccosCard/SeccosBankManager.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosCardDF_NOTEPAD_EF_NP.h"
#include "SeccosCard/SeccosKeyManager.h"
#include "SeccosCard/SeccosPublicKeyStore.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosKeyStateManager"};
constexpr int32_t kRipemd160 = 1;
constexpr int32_t kSha256 = 2;
// Bank keys numbered above this are hashed with SHA-256.
constexpr uint16_t kLastRipemdKeyNumber = 5;

// Activating or deactivating either user key therefore moves both flags: a call for the signing
// key also changes the cipher key.
void setUserKeys(KeyState& state, bool active)
{
    state.setUserCipherKeyActive(active).setUserSigningKeyActive(active);
}

void setBankKeys(KeyState& state, bool validated)
{
    state.setBankCipherKeyValidated(validated).setBankSigningKeyValidated(validated);
}

} // namespace

SeccosKeyStateManager::SeccosKeyStateManager(SeccosCard* card, SeccosPublicKeyStore* publicKeys,
                                             SeccosBankManager* banks, SeccosKeyManager* keys)
    : card_(card), publicKeys_(publicKeys), banks_(banks), keys_(keys)
{
}

SeccosKeyStateManager::~SeccosKeyStateManager() = default;

KeyState SeccosKeyStateManager::readState(uint16_t recordNumber)
{
    return SeccosCardDF_NOTEPAD_EF_NP(card_)
        .readRecord(static_cast<unsigned char>(recordNumber))
        .getKeyStateContainer()
        .getKeyState();
}

// Works on the record just read, so the fields outside the key state go back with it. If the
// change throws, nothing is written.
void SeccosKeyStateManager::changeState(uint16_t recordNumber,
                                        const std::function<void(KeyState&)>& change)
{
    SeccosCardDF_NOTEPAD_EF_NP notepad(card_);
    const auto number = static_cast<unsigned char>(recordNumber);
    SeccosCardEF_NP_Record record = notepad.readRecord(number);
    KeyState state = record.getKeyStateContainer().getKeyState();
    change(state);
    KeyStateContainer stored;
    stored.setKeyState(state);
    record.setKeyStateContainer(stored);
    notepad.writeRecord(number, record);
}

KeyState SeccosKeyStateManager::getKeyState(const BankingAccount& account)
{
    KeyState state = readState(account.getBankReference());
    // A store that keeps its keys says a validated key it does not have is
    // no longer validated; the memory store forgets them with every run.
    const auto encryption = KeyIdentifier::create(KeyType::BankEncryption, account);
    if (publicKeys_->isBankKeyStorePersistent(*encryption) && state.isBankCipherKeyValidated() &&
        !publicKeys_->hasBankKey(*encryption)) {
        // Changes only the copy returned to the caller; the record on the card keeps its flags.
        // Both bank flags drop, though only the encryption key was looked up.
        setBankKeys(state, false);
    }
    return state;
}

void SeccosKeyStateManager::lockKeys(const BankingAccount& account)
{
    changeState(account.getBankReference(), [](KeyState& state) { state.setLocked(true); });
}

void SeccosKeyStateManager::unlockKeys(const BankingAccount& account)
{
    changeState(account.getBankReference(), [](KeyState& state) { state.setLocked(false); });
}

void SeccosKeyStateManager::activateKey(const KeyIdentifier& key)
{
    const int32_t type = key.getKeyType();
    if (type == KeyType::BankSignature || type == KeyType::BankEncryption) {
        // Checked before the record is touched, so a refused activation leaves the flags on the
        // card as they were.
        if (!publicKeys_->hasBankKey(key)) {
            raise<KeyNotValidatedException>(
                kSource, type == KeyType::BankSignature
                             ? MessageId::BankKeysCannotValidatedBecauseKeyVerification
                             : MessageId::BankKeysCannotValidatedBecauseEncryptionKey);
        }
    } else if (type != KeyType::UserSigning && type != KeyType::UserDecryption) {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    const bool bankKey = type == KeyType::BankSignature || type == KeyType::BankEncryption;
    changeState(key.getBankingAccount().getBankReference(), [bankKey](KeyState& state) {
        if (bankKey) {
            setBankKeys(state, true);
        } else {
            setUserKeys(state, true);
        }
    });
    // The entry's hash value covers bank keys only, so activating a user key ends with the flags.
    if (bankKey) {
        storeHashValue(key);
    }
}

void SeccosKeyStateManager::storeHashValue(const KeyIdentifier& key)
{
    const BankingAccount account = key.getBankingAccount();
    // The entry has room for one hash value and the signing key takes precedence. With both keys
    // in the store, activating type 2 leaves the hash alone and activating type 1 writes it; with
    // only type 2 there, its own hash is written.
    if (key.getKeyType() == KeyType::BankEncryption &&
        publicKeys_->hasBankKey(*keys_->getVerifySignKey(account))) {
        return;
    }
    const PublicKeyRSA bankKey = publicKeys_->getKey(key);
    // Key number 5 gives kind 1, RIPEMD-160, and number 6 gives kind 2, SHA-256. The kind is
    // stored beside the hash so that a later comparison can use the same algorithm.
    const int32_t kind = bankKey.getKeyNumber() > kLastRipemdKeyNumber ? kSha256 : kRipemd160;
    banks_->updateHashValueInfo(account, HashValueInfo(computeBankKeyHash(bankKey, kind),
                                                       bankKey.getKeyNumber(),
                                                       bankKey.getKeyVersion(), kind));
}

// Unlike activateKey this does not ask the store, so a bank key that is no longer there can still
// be deactivated. The hash value in the entry is left as it is.
void SeccosKeyStateManager::deactivateKey(const KeyIdentifier& key)
{
    const int32_t type = key.getKeyType();
    const bool bankKey = type == KeyType::BankSignature || type == KeyType::BankEncryption;
    if (!bankKey && type != KeyType::UserSigning && type != KeyType::UserDecryption) {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    changeState(key.getBankingAccount().getBankReference(), [bankKey](KeyState& state) {
        if (bankKey) {
            setBankKeys(state, false);
        } else {
            setUserKeys(state, false);
        }
    });
}

// Takes the record number directly, where the other state changes derive it from an account.
void SeccosKeyStateManager::setRah(uint16_t bankReference, bool rah)
{
    changeState(bankReference, [rah](KeyState& state) { state.setRah(rah); });
}

ByteArray SeccosKeyStateManager::computeBankKeyHash(const PublicKeyRSA& bankKey, int32_t kind)
{
    const ByteArray modulus = bankKey.getModulus();
    ByteArray input = bankKey.getExponent();
    // Padding can only lengthen the exponent, so one longer than the modulus has no valid input
    // form and is refused.
    if (input.size() > modulus.size()) {
        raise<ParameterException>(kSource, MessageId::ByteArrayAlreadyLongerThanSize);
    }
    // Gives both halves the same length: a 3-byte exponent with a 128-byte modulus gets 125 zero
    // bytes in front, and 256 bytes are hashed. Other padding would give a different hash for the
    // same key.
    input.padLeft(modulus.size(), 0x00);
    input.append(modulus);
    if (kind == kRipemd160) {
        return ripemd160(input);
    }
    if (kind == kSha256) {
        return sha256(input);
    }
    // Reached for a kind other than 1 or 2, which can come from the entry's hash information when
    // getBankKeyHashValues calls.
    raise<NotSupportedException>(kSource, MessageId::HashAlgorithmNotSupported);
}

bool SeccosKeyStateManager::getBankKeyHashValues(const BankingAccount& account,
                                                 ByteArray* hashOnCard, ByteArray* hashForKey)
{
    const auto signing = keys_->getVerifySignKey(account);
    const auto encryption = keys_->getEncryptionKey(account);
    // Follows the same precedence as storeHashValue; otherwise the hash of one key would be
    // compared with that of the other. With neither key in the store, the encryption key is the
    // one requested below.
    const KeyIdentifier& key = publicKeys_->hasBankKey(*signing) ? *signing : *encryption;
    const HashValueInfo info = banks_->getHashValueInfo(account);
    const PublicKeyRSA bankKey = publicKeys_->getKey(key);
    // Uses the kind recorded in the entry, not one derived from the key number, so both values
    // come from the same algorithm.
    const ByteArray computed = computeBankKeyHash(bankKey, info.getKindOfHashing());
    const ByteArray stored = info.getHashvalue();
    // Both values are handed out whether or not they match, and only after reading and hashing
    // have succeeded. A caller that needs just the verdict passes null.
    if (hashOnCard != nullptr) {
        *hashOnCard = stored;
    }
    if (hashForKey != nullptr) {
        *hashForKey = computed;
    }
    return stored == computed;
}

} // namespace SecurityApi
