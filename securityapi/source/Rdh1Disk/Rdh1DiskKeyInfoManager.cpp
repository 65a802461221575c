/*
 * Reports the version and number of a key, choosing the source by key type. Bank keys are looked
 * up for the bank connection, user keys in use come from the ring that connection names, and
 * buffered user keys from the newest ring. Each path starts from the banking account in the key
 * identifier and ends in a KeyInfo or an exception.
 */
#include "Rdh1Disk/Rdh1DiskKeyInfoManager.h"

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskKeyInfoManager"};

// Agrees with Rdh1DiskFileUserKeyRing::getKeyNumber, which returns 1 for both user keys.
constexpr int32_t kUserKeyNumber = 1;

} // namespace

Rdh1DiskKeyInfoManager::Rdh1DiskKeyInfoManager(Rdh1Disk* medium) : Rdh1DiskCompanion(medium) {}

Rdh1DiskKeyInfoManager::~Rdh1DiskKeyInfoManager() = default;

KeyInfo Rdh1DiskKeyInfoManager::getKeyInfo(const KeyIdentifier& key)
{
    switch (key.getKeyType()) {
    case KeyType::BankSignature:
    case KeyType::BankEncryption:
        return getBankKeyInfo(key);
    case KeyType::UserSigning:
    case KeyType::UserDecryption:
        return getUserKeyInfo(key);
    case KeyType::UserSigningBuffer:
    case KeyType::UserDecryptionBuffer:
        return getBufferedUserKeyInfo(key);
    default:
        raise<ParameterException>(kSource, MessageId::KeyTypeUnknown);
    }
}

KeyInfo Rdh1DiskKeyInfoManager::getBankKeyInfo(const KeyIdentifier& key) const
{
    const Rdh1DiskFileBankConnection connection = connectionOf(key.getBankingAccount());
    const Rdh1DiskFileBankKey* bankKey = findBankKey(connection, key.getKeyType());
    // A missing key comes back as a null pointer and is turned into an exception that carries the
    // bank and country code.
    if (bankKey == nullptr) {
        raise<KeyNotFoundException>(kSource, MessageId::BankKeysMissingBankCodeCountryCode,
                                    textOf(connection.getBankCode()),
                                    textOf(connection.getCountryCode()));
    }
    return KeyInfo(bankKey->getKeyVersion(), bankKey->getKeyNumber());
}

KeyInfo Rdh1DiskKeyInfoManager::getUserKeyInfo(const KeyIdentifier& key) const
{
    const Rdh1DiskFileUserKeyRing ring = ringInUse(connectionOf(key.getBankingAccount()));
    // getKeyInfo passes only the two types in use to this method, so anything but UserSigning
    // means the cipher key.
    return KeyInfo(key.getKeyType() == KeyType::UserSigning ? ring.getSignatureKeyVersion()
                                                            : ring.getCipherKeyVersion(),
                   kUserKeyNumber);
}

KeyInfo Rdh1DiskKeyInfoManager::getBufferedUserKeyInfo(const KeyIdentifier& key) const
{
    const Rdh1DiskFileBankConnection connection = connectionOf(key.getBankingAccount());
    const Rdh1DiskFileUserKeyRing newest = newestRing();
    // A connection already on the newest ring has no renewed key waiting. For a connection on ring
    // 1 with rings up to 4, the version comes from ring 4. The test goes by ring number and does
    // not consult the buffered flags.
    if (numberOf(newest) == connection.getKeyRingNumber()) {
        raise<KeyNotFoundException>(kSource, MessageId::BufferedUserKeyBankMissingBankCode,
                                    textOf(connection.getBankCode()),
                                    textOf(connection.getCountryCode()));
    }
    return KeyInfo(key.getKeyType() == KeyType::UserSigningBuffer ? newest.getSignatureKeyVersion()
                                                                  : newest.getCipherKeyVersion(),
                   kUserKeyNumber);
}

} // namespace SecurityApi
