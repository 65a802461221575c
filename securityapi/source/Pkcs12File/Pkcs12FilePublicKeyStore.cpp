/*
 * Reads and replaces RSA public keys held by the medium. getKey branches on the key type to the
 * stored bank key or to the single user key, and getRsaPublicKey reduces that result to modulus
 * and exponent. setKey goes the other way for bank keys only: it changes the matching bank
 * connections in memory and then has the medium save them.
 */
#include "Pkcs12File/Pkcs12FilePublicKeyStore.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SequenceException.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Common/Values/RsaPublicKey.h"
#include "Pkcs12File/Pkcs12File.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/Pkcs12FilePublicKeyStore"};
// Given out as the name of both bank and user keys. The name that setKey stores with a new bank
// key is not read back here.
const char* const kKeyName = "blafasel";

} // namespace

Pkcs12FilePublicKeyStore::Pkcs12FilePublicKeyStore(Pkcs12File* medium) : medium_(medium) {}

Pkcs12FilePublicKeyStore::~Pkcs12FilePublicKeyStore() = default;

PublicKeyRSA Pkcs12FilePublicKeyStore::getKey(const KeyIdentifier& key)
{
    switch (key.getKeyType()) {
    case KeyType::BankSignature:
    case KeyType::BankEncryption:
        return getStoredBankKey(key);
    case KeyType::UserSigning:
    case KeyType::UserDecryption:
    // Buffer and digital signing types have no key of their own here; all six user types end at
    // the same modulus and exponent.
    case KeyType::UserSigningBuffer:
    case KeyType::UserDecryptionBuffer:
    case KeyType::UserDigitalSigning:
    case KeyType::UserDigitalSigningBuffer:
        return getUserKey(key);
    default:
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
}

RsaPublicKey Pkcs12FilePublicKeyStore::getRsaPublicKey(const KeyIdentifier& key)
{
    const PublicKeyRSA publicKey = getKey(key);
    return RsaPublicKey(publicKey.getModulus(), publicKey.getExponent());
}

PublicKeyRSA Pkcs12FilePublicKeyStore::getStoredBankKey(const KeyIdentifier& key) const
{
    const HeapObjectPtr<Pkcs12FileBankKey> bankKey =
        medium_->getBankKeyOf(key.getBankingAccount(), key.getKeyType());
    // Key number comes before key version here, the reverse of the Pkcs12FileBankKey constructor
    // in setKey. Both orders must be kept when either call is edited.
    return PublicKeyRSA(bankKey->getModulus(), bankKey->getExponent(), bankKey->getKeyNumber(),
                        bankKey->getKeyVersion(), kKeyName);
}

PublicKeyRSA Pkcs12FilePublicKeyStore::getUserKey(const KeyIdentifier& /*key*/)
{
    // The user key is empty until the medium has been opened, so asking for it earlier is an error
    // in the order of calls.
    if (medium_->userKey.isNull()) {
        raise<SequenceException>(kSource, MessageId::MediumIdNotReadYet);
    }
    return PublicKeyRSA(medium_->userKey.getModulus(), medium_->userKey.getExponent(), 1, 1,
                        kKeyName);
}

void Pkcs12FilePublicKeyStore::setKey(const KeyIdentifier& key, const PublicKeyRSA& publicKey)
{
    // The type is tested before anything is changed, so a refused call leaves both connections and
    // file as they were.
    const int32_t type = key.getKeyType();
    if (type != KeyType::BankSignature && type != KeyType::BankEncryption) {
        raise<ParameterException>(kSource, MessageId::OnlyPublicBankKeysCanAdded);
    }
    const BankingAccount account = key.getBankingAccount();
    const ByteArray countryCode(account.getCountryCode());
    const ByteArray bankCode(account.getBankCode());
    // The loop has no early exit because several connections may belong to the same bank. With
    // three connections, two of them for this country and bank code, both get the key. The user id
    // takes no part in the match.
    for (const HeapObjectPtr<Pkcs12FileBankConnection>& connection : medium_->bankConnections) {
        if (!connection || connection->getCountryCode() != countryCode ||
            connection->getBankCode() != bankCode) {
            continue;
        }
        const HeapObjectPtr<Pkcs12FileBankKey> stored = connection->getBankKey(type);
        // An existing entry is overwritten in place, and its stored name and user id stay as they
        // are. A new entry takes its name from publicKey and its user id from the account passed
        // in.
        if (stored) {
            stored->setExponent(publicKey.getExponent());
            stored->setModulus(publicKey.getModulus());
            stored->setKeyNumber(publicKey.getKeyNumber());
            stored->setKeyVersion(publicKey.getKeyVersion());
        } else {
            connection->setBankKey(makeHeapObject<Pkcs12FileBankKey>(
                countryCode, bankCode, type, publicKey.getKeyVersion(), publicKey.getKeyNumber(),
                ByteArray(publicKey.getName()), publicKey.getModulus(), publicKey.getExponent(),
                ByteArray(account.getUserId())));
        }
    }
    // One save after the loop covers all changed connections. They are already changed in memory
    // when it runs.
    medium_->save();
}

} // namespace SecurityApi
