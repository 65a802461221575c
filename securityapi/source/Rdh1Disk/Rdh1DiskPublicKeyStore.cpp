/*
 * Turns the key records of the file into PublicKeyRSA values and replaces the bank's keys. getKey
 * picks one of three readers by key type; they differ in the records they search and in where the
 * key's version comes from. setKey takes country and bank code from the access's connection, not
 * from the public key, and exchanges old record for new within a single changeAndWrite, so both
 * steps reach the file together.
 */
#include "Rdh1Disk/Rdh1DiskPublicKeyStore.h"

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"
#include "Rdh1Disk/Rdh1DiskKeyInfoManager.h"

#include <utility>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskPublicKeyStore"};
}

Rdh1DiskPublicKeyStore::Rdh1DiskPublicKeyStore(Rdh1Disk* medium) : Rdh1DiskCompanion(medium) {}

Rdh1DiskPublicKeyStore::~Rdh1DiskPublicKeyStore() = default;

PublicKeyRSA Rdh1DiskPublicKeyStore::getKey(const KeyIdentifier& key)
{
    switch (key.getKeyType()) {
    case KeyType::BankSignature:
    case KeyType::BankEncryption:
        return bankKey(key);
    case KeyType::UserSigning:
    case KeyType::UserDecryption:
        return userKey(key);
    case KeyType::UserSigningBuffer:
    case KeyType::UserDecryptionBuffer:
        return bufferedUserKey(key);
    default:
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
}

void Rdh1DiskPublicKeyStore::setKey(const KeyIdentifier& key, const PublicKeyRSA& publicKey)
{
    // Comes before the account is looked up and keeps user key types out of the bank key list.
    PublicKeyStore::requireBankKey(key);
    const Rdh1DiskFileBankConnection connection = connectionOf(key.getBankingAccount());
    Rdh1DiskFileBankKey record(connection.getCountryCode(), connection.getBankCode(),
                               static_cast<unsigned char>(publicKey.getKeyNumber()),
                               static_cast<unsigned char>(publicKey.getKeyVersion()),
                               key.getKeyType(), ByteArray(publicKey.getName()),
                               publicKey.getModulus(), publicKey.getExponent());
    medium().changeAndWrite([&](auto&, auto&, auto& keys) {
        for (uint16_t i = 0; i < keys.count(); ++i) {
            // Bank and kind must both match, so the bank's other key stays. The loop ends after
            // one removal, which is enough as long as the list holds one record per bank and kind,
            // and it spares any correction of the index.
            if (belongsTo(keys.at(i), connection) && keys.at(i).getKeyType() == key.getKeyType()) {
                keys.remove(i);
                break;
            }
        }
        // Stands outside the search so that a bank's first key, which replaces nothing, is stored
        // as well.
        keys.append(std::move(record));
    });
}

PublicKeyRSA Rdh1DiskPublicKeyStore::bankKey(const KeyIdentifier& key) const
{
    const BankingAccount account = key.getBankingAccount();
    // With no bank key at all the access is not read, so an account without
    // a bank reference fails like one whose bank has no keys.
    if (medium().getBankKeys().count() > 0) {
        const Rdh1DiskFileBankKey* found = findBankKey(connectionOf(account), key.getKeyType());
        if (found != nullptr) {
            return PublicKeyRSA(found->getModulus(), found->getExponent(), found->getKeyNumber(),
                                found->getKeyVersion(), textOf(found->getName()));
        }
    }
    // Reached both when the file has no bank keys and when none fits. The codes come from the
    // account because the connection may not have been read.
    raise<KeyNotFoundException>(kSource, MessageId::BankKeysMissingBankCodeCountryCode,
                                account.getBankCode(), account.getCountryCode());
}

PublicKeyRSA Rdh1DiskPublicKeyStore::userKey(const KeyIdentifier& key) const
{
    const Rdh1DiskFileUserKeyRing ring = ringInUse(connectionOf(key.getBankingAccount()));
    // Modulus and exponent come from the ring, number and version from the key info manager, which
    // works on the same medium. It runs before the search, so its exceptions take precedence over
    // the one below.
    const KeyInfo info = Rdh1DiskKeyInfoManager(&medium()).getKeyInfo(key);
    for (const Rdh1DiskFileUserKey& entry : ring.getUserKeys()) {
        if (entry.getKeyDescriptor().getKeyType() == key.getKeyType()) {
            const Rdh1DiskFileKeyPair pair = entry.getKeyPair();
            return PublicKeyRSA(pair.getModulus(), pair.getPublicExponent(),
                                static_cast<uint16_t>(info.getKeyNumber()),
                                static_cast<uint16_t>(info.getKeyVersion()),
                                textOf(ring.getKeyRingNumber()));
        }
    }
    raise<KeyNotFoundException>(kSource, MessageId::UserKeysMissing);
}

PublicKeyRSA Rdh1DiskPublicKeyStore::bufferedUserKey(const KeyIdentifier& key) const
{
    // The newest ring is taken without reading the bank access, so the account in the identifier
    // has no influence on the result.
    const Rdh1DiskFileUserKeyRing ring = newestRing();
    const bool signing = key.getKeyType() == KeyType::UserSigningBuffer;
    // Key pairs in the newest ring carry the ordinary types, so a request for type 4 searches for
    // type 0 and one for type 5 for type 3. The version is read from the matching field of the
    // ring.
    const int32_t pairType = signing ? KeyType::UserSigning : KeyType::UserDecryption;
    const unsigned char version =
        signing ? ring.getSignatureKeyVersion() : ring.getCipherKeyVersion();
    for (const Rdh1DiskFileUserKey& entry : ring.getUserKeys()) {
        const Rdh1DiskFileKeyPair pair = entry.getKeyPair();
        if (pair.getKeyType() == pairType) {
            return PublicKeyRSA(pair.getModulus(), pair.getPublicExponent(), 1, version,
                                textOf(ring.getKeyRingNumber()));
        }
    }
    raise<KeyNotFoundException>(kSource, MessageId::BufferedUserKeyMissing);
}

} // namespace SecurityApi
