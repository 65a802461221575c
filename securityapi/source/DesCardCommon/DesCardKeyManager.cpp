/*
 * Maps each use of a key in a bank access to a key type and builds an identifier from that type
 * and the account. No command goes to the card, so an identifier does not show that the key is
 * present. The buffer and digital-signature getters throw whatever the account is.
 */
#include "DesCardCommon/DesCardKeyManager.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DesCardCommon/DesCardKeyManager"};
// One text for both cards, put into the refusal messages.
constexpr const char* kCards = "DES0/1";

} // namespace

DesCardKeyManager::~DesCardKeyManager() = default;

HeapObjectPtr<KeyIdentifier> DesCardKeyManager::getEncryptionKey(const BankingAccount& account)
{
    // Encrypting needs the bank's key, since the bank is to read the message; getDecryptionKey
    // names the user's own.
    return KeyIdentifier::create(KeyType::BankEncryption, account);
}

HeapObjectPtr<KeyIdentifier> DesCardKeyManager::getDecryptionKey(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::UserDecryption, account);
}

HeapObjectPtr<KeyIdentifier> DesCardKeyManager::getSigningKey(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::UserSigning, account);
}

HeapObjectPtr<KeyIdentifier> DesCardKeyManager::getVerifySignKey(const BankingAccount& account)
{
    // The bank's signature is checked with the bank's key, whereas getSigningKey names the user's.
    return KeyIdentifier::create(KeyType::BankSignature, account);
}

HeapObjectPtr<KeyIdentifier> DesCardKeyManager::getSigningKeyBuffer(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, MessageId::GetSigningKeyBufferNotSupportedChipcards,
                                 kCards);
}

HeapObjectPtr<KeyIdentifier> DesCardKeyManager::getDecryptionKeyBuffer(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, MessageId::GetDecryptionKeyBufferNotSupportedChipcards,
                                 kCards);
}

HeapObjectPtr<KeyIdentifier> DesCardKeyManager::getDigitalSigningKey(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, MessageId::GetDigitalSigningKeyNotSupportedChipcards,
                                 kCards);
}

HeapObjectPtr<KeyIdentifier> DesCardKeyManager::getDigitalSigningKeyBuffer(const BankingAccount&)
{
    raise<NotSupportedException>(
        kSource, MessageId::GetDigitalSigningKeyBufferNotSupportedChipcards, kCards);
}

} // namespace SecurityApi
