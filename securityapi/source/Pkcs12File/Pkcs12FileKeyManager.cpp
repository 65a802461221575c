/*
 * Builds key identifiers for a banking account by pairing the account with a key type fixed in
 * each method. Nothing is looked up, so an identifier says nothing about whether the medium holds
 * such a key. That shows only when the identifier is passed on, for example to
 * Pkcs12FilePublicKeyStore or Pkcs12FileSigner.
 */
#include "Pkcs12File/Pkcs12FileKeyManager.h"

#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

Pkcs12FileKeyManager::Pkcs12FileKeyManager(Pkcs12File* /*medium*/) {}

Pkcs12FileKeyManager::~Pkcs12FileKeyManager() = default;

HeapObjectPtr<KeyIdentifier> Pkcs12FileKeyManager::getEncryptionKey(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::BankEncryption, account);
}

HeapObjectPtr<KeyIdentifier> Pkcs12FileKeyManager::getDecryptionKey(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::UserDecryption, account);
}

HeapObjectPtr<KeyIdentifier> Pkcs12FileKeyManager::getSigningKey(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::UserSigning, account);
}

HeapObjectPtr<KeyIdentifier> Pkcs12FileKeyManager::getVerifySignKey(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::BankSignature, account);
}

HeapObjectPtr<KeyIdentifier>
Pkcs12FileKeyManager::getSigningKeyBuffer(const BankingAccount& account)
{
    // The buffer types are not accepted everywhere: Pkcs12FilePublicKeyStore answers them with the
    // one user key, while Pkcs12FileKeyInfoManager and Pkcs12FileSigner raise a ParameterException
    // for them.
    return KeyIdentifier::create(KeyType::UserSigningBuffer, account);
}

HeapObjectPtr<KeyIdentifier>
Pkcs12FileKeyManager::getDecryptionKeyBuffer(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::UserDecryptionBuffer, account);
}

HeapObjectPtr<KeyIdentifier>
Pkcs12FileKeyManager::getDigitalSigningKey(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::UserDigitalSigning, account);
}

HeapObjectPtr<KeyIdentifier>
Pkcs12FileKeyManager::getDigitalSigningKeyBuffer(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::UserDigitalSigningBuffer, account);
}

} // namespace SecurityApi
