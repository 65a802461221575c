/*
 * Translates the roles of a bank access into key identifiers, each a key type joined with the
 * account. Encrypting and verifying lead to the bank's keys, decrypting and signing to the user's.
 * No method talks to the card, so an identifier does not show that the key exists. The buffer
 * variants raise NotSupportedException with the medium's name.
 */
#include "SeccosCard/SeccosKeyManager.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosKeyManager"};
constexpr const char* kMedium = "SECCOS";

} // namespace

SeccosKeyManager::~SeccosKeyManager() = default;

HeapObjectPtr<KeyIdentifier> SeccosKeyManager::getEncryptionKey(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::BankEncryption, account);
}

HeapObjectPtr<KeyIdentifier> SeccosKeyManager::getDecryptionKey(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::UserDecryption, account);
}

HeapObjectPtr<KeyIdentifier> SeccosKeyManager::getSigningKey(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::UserSigning, account);
}

// The key state manager also uses this identifier to find the key over which the entry's hash
// value is made.
HeapObjectPtr<KeyIdentifier> SeccosKeyManager::getVerifySignKey(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::BankSignature, account);
}

// The account plays no part, so the refusal is the same for each bank access.
HeapObjectPtr<KeyIdentifier> SeccosKeyManager::getSigningKeyBuffer(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, MessageId::GetSigningKeyBufferNotSupportedChipcards,
                                 kMedium);
}

HeapObjectPtr<KeyIdentifier> SeccosKeyManager::getDecryptionKeyBuffer(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, MessageId::GetDecryptionKeyBufferNotSupportedChipcards,
                                 kMedium);
}

// A type apart from UserSigning; activateKey and deactivateKey of the key state manager do not
// accept it.
HeapObjectPtr<KeyIdentifier> SeccosKeyManager::getDigitalSigningKey(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::UserDigitalSigning, account);
}

HeapObjectPtr<KeyIdentifier> SeccosKeyManager::getDigitalSigningKeyBuffer(const BankingAccount&)
{
    raise<NotSupportedException>(
        kSource, MessageId::GetDigitalSigningKeyBufferNotSupportedChipcards, kMedium);
}

} // namespace SecurityApi
