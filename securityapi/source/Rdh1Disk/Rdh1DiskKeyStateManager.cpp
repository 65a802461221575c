/*
 * Reads and changes the key flags of one bank access at a time. Most changes take a copy of the
 * access's connection record, alter the KeyState taken from it, put that back and hand the copy to
 * storeConnection, which writes it at the account's position. Activating a buffered key goes
 * another way, because there the access changes its ring and the ring list may shrink in the same
 * write. Presence checks raise their exceptions before changeAndWrite is entered.
 */
#include "Rdh1Disk/Rdh1DiskKeyStateManager.h"

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskKeyStateManager"};

// The lowest ring number any access uses, `start` included.
uint16_t lowestKeyRingNumberInUse(const Rdh1DiskFileBankConnectionContainer& connections,
                                  uint16_t start)
{
    // Starting from the given number means the result never exceeds it, and an empty connection
    // list yields the number itself. With start 3 and connections on rings 2 and 5 the result is
    // 2.
    uint16_t lowest = start;
    for (const Rdh1DiskFileBankConnection& connection : connections) {
        lowest = std::min(lowest, connection.getKeyRingNumber());
    }
    return lowest;
}

// Drops the rings numbered below the lowest one still in use. With rings 1, 2 and 3, one
// connection on ring 2 and number 3, the lowest is 2 and just ring 1 goes. A ring between two used
// ones stays even if no connection refers to it.
void removeOldKeyRings(Rdh1DiskFileUserKeyRingVector& rings,
                       const Rdh1DiskFileBankConnectionContainer& connections, uint16_t number)
{
    const uint16_t lowest = lowestKeyRingNumberInUse(connections, number);
    for (uint16_t i = 0; i < rings.count();) {
        if (Rdh1DiskFileUserKeyRingVector::numberOf(rings.at(i)) < lowest) {
            // The index stays where it is after a removal, since the next ring moves into the
            // freed place and would otherwise be skipped.
            rings.remove(i);
        } else {
            ++i;
        }
    }
}

} // namespace

Rdh1DiskKeyStateManager::Rdh1DiskKeyStateManager(Rdh1Disk* medium) : Rdh1DiskCompanion(medium) {}

Rdh1DiskKeyStateManager::~Rdh1DiskKeyStateManager() = default;

KeyState Rdh1DiskKeyStateManager::getKeyState(const BankingAccount& account)
{
    return connectionOf(account).getKeyState();
}

void Rdh1DiskKeyStateManager::lockKeys(const BankingAccount& account)
{
    Rdh1DiskFileBankConnection connection = connectionOf(account);
    // The state is a copy, so the lock takes effect only once it is set back into the connection
    // and the connection is stored.
    KeyState state = connection.getKeyState();
    state.setLocked(true);
    connection.setKeyState(state);
    storeConnection(account, std::move(connection));
}

void Rdh1DiskKeyStateManager::unlockKeys(const BankingAccount&)
{
    // Raised without looking at the account, so the answer is the same for every account.
    raise<NotSupportedException>(kSource, MessageId::KeyUnlockNotSupportedDisk, "RDH1");
}

void Rdh1DiskKeyStateManager::activateKey(const KeyIdentifier& key)
{
    const int32_t type = key.getKeyType();
    // Buffered keys branch off before the flags are touched: activating one changes the ring
    // number of the access, not an activation flag.
    if (type == KeyType::UserSigningBuffer || type == KeyType::UserDecryptionBuffer) {
        activateBufferedKey(key);
        return;
    }
    Rdh1DiskFileBankConnection connection = connectionOf(key.getBankingAccount());
    KeyState state = connection.getKeyState();
    switch (type) {
    case KeyType::UserSigning:
    case KeyType::UserDecryption:
        // The check comes first so that the flags cannot claim keys which the ring lacks. Both
        // keys are needed whichever type was passed, because both flags are set together.
        checkUserKeysPresent(connection);
        state.setUserCipherKeyActive(true).setUserSigningKeyActive(true);
        break;
    case KeyType::BankSignature:
        checkBankKeyPresent(connection, type);
        state.setBankSigningKeyValidated(true);
        break;
    case KeyType::BankEncryption:
        checkBankKeyPresent(connection, type);
        state.setBankCipherKeyValidated(true);
        break;
    default:
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    connection.setKeyState(state);
    storeConnection(key.getBankingAccount(), std::move(connection));
}

void Rdh1DiskKeyStateManager::deactivateKey(const KeyIdentifier& key)
{
    // Only the keys in use carry a flag; a renewed key waiting in a newer
    // ring has none to clear.
    const int32_t type = key.getKeyType();
    // The type is refused before the account is looked up. In activateKey the lookup comes first,
    // so there a failing lookup is reported ahead of a wrong type.
    if (type != KeyType::UserSigning && type != KeyType::UserDecryption &&
        type != KeyType::BankSignature && type != KeyType::BankEncryption) {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    Rdh1DiskFileBankConnection connection = connectionOf(key.getBankingAccount());
    connection.setKeyState(KeyStateManager::deactivatedState(connection.getKeyState(), type));
    storeConnection(key.getBankingAccount(), std::move(connection));
}

void Rdh1DiskKeyStateManager::setRah(uint16_t, bool)
{
    raise<NotSupportedException>(kSource, MessageId::RahNotSupportedDisk, "RDH1");
}

void Rdh1DiskKeyStateManager::checkUserKeysPresent(
    const Rdh1DiskFileBankConnection& connection) const
{
    bool signing = false;
    bool cipher = false;
    // The ring is kept in a named local so that it outlives the loop over its keys. The two flags
    // accumulate, so the order of the keys does not matter and two keys of one kind do not stand
    // in for the missing other.
    const Rdh1DiskFileUserKeyRing ring = ringInUse(connection);
    for (const Rdh1DiskFileUserKey& userKey : ring.getUserKeys()) {
        const int32_t type = userKey.getKeyDescriptor().getKeyType();
        signing = signing || type == KeyType::UserSigning;
        cipher = cipher || type == KeyType::UserDecryption;
        if (signing && cipher) {
            return;
        }
    }
    raise<KeyNotValidatedException>(kSource, MessageId::BankKeysCannotValidatedNotBothThem);
}

void Rdh1DiskKeyStateManager::checkBankKeyPresent(const Rdh1DiskFileBankConnection& connection,
                                                  int32_t keyType) const
{
    if (findBankKey(connection, keyType) != nullptr) {
        return;
    }
    // The callers pass just the two bank key types, so whatever is not the signature key is the
    // encryption key here.
    raise<KeyNotValidatedException>(
        kSource, keyType == KeyType::BankSignature
                     ? MessageId::BankKeySignatureVerificationCannotValidatedBecause
                     : MessageId::BankEncryptionKeyCannotValidatedBecauseDoes);
}

void Rdh1DiskKeyStateManager::activateBufferedKey(const KeyIdentifier& key)
{
    const int32_t type = key.getKeyType();
    const Rdh1DiskFileBankConnection connection = connectionOf(key.getBankingAccount());
    const Rdh1DiskFileUserKeyRing inUse = ringInUse(connection);
    std::optional<uint16_t> target;
    for (const Rdh1DiskFileUserKeyRing& ring : medium().getUserKeyRings()) {
        // Only rings with a higher number than the one in use can hold a renewed key; the ring in
        // use itself is skipped too.
        if (numberOf(ring) <= numberOf(inUse)) {
            continue;
        }
        const bool signingSame = ring.getSignatureKeyVersion() == inUse.getSignatureKeyVersion();
        const bool signingNewer = ring.getSignatureKeyVersion() > inUse.getSignatureKeyVersion();
        const bool cipherSame = ring.getCipherKeyVersion() == inUse.getCipherKeyVersion();
        const bool cipherNewer = ring.getCipherKeyVersion() > inUse.getCipherKeyVersion();
        // Exactly the requested key must be newer and the other unchanged. With signing version 3
        // and cipher version 2 in use, a ring with 4 and 2 qualifies for the signing key and one
        // with 3 and 3 for the decryption key. A ring with 4 and 3 qualifies for neither, since
        // moving to it would switch both keys at once.
        const bool qualifies = type == KeyType::UserDecryptionBuffer ? signingSame && cipherNewer
                                                                     : signingNewer && cipherSame;
        if (qualifies) {
            target = numberOf(ring);
            break;
        }
    }
    if (!target) {
        raise<KeyNotFoundException>(kSource, MessageId::BufferedKeyMissingBankCodeCountryCode,
                                    textOf(connection.getBankCode()),
                                    textOf(connection.getCountryCode()));
    }
    // The original connection stays unaltered because replace needs it below to find the entry to
    // exchange.
    Rdh1DiskFileBankConnection moved = connection;
    moved.setKeyRingNumber(*target);
    KeyState state = moved.getKeyState();
    // Only the flag of the key just activated is cleared; the other key may still be waiting in a
    // later ring.
    if (type == KeyType::UserDecryptionBuffer) {
        state.setDecryptionKeyBuffered(false);
    } else {
        state.setSignatureKeyBuffered(false);
    }
    moved.setKeyState(state);
    medium().changeAndWrite([&](auto& rings, auto& connections, auto&) {
        connections.replace(connection, std::move(moved));
        // Must follow the replace: the old entry still names the former ring, which would then
        // count as in use and be kept. The target ring itself survives, as the lowest number is
        // never above it.
        removeOldKeyRings(rings, connections, *target);
    });
}

void Rdh1DiskKeyStateManager::storeConnection(const BankingAccount& account,
                                              Rdh1DiskFileBankConnection connection)
{
    // The position is found before changeAndWrite starts, so a failing lookup leaves the lists as
    // they were.
    const uint16_t position = positionOf(account);
    medium().changeAndWrite([&](auto&, auto& connections, auto&) {
        connections.store(position, std::move(connection));
    });
}

} // namespace SecurityApi
