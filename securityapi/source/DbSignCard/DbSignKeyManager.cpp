/*
 * Answers requests for key identifiers of a DbSign card without talking to the card. getSigningKey
 * builds its identifier from the account it is given; the other getters throw
 * NotSupportedException for whatever account they get, so a caller has to expect the exception and
 * not a null result. The card pointer is handed out by getCard and plays no part in the getters.
 */
#include "DbSignCard/DbSignKeyManager.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DbSignCard/DbSignKeyManager"};
// Fills the messages that name a medium; the FunctionNamed refusals take the method name in its
// place.
constexpr const char* kMedium = "DBSIGN";

} // namespace

DbSignKeyManager::~DbSignKeyManager() = default;

HeapObjectPtr<KeyIdentifier> DbSignKeyManager::getEncryptionKey(const BankingAccount&)
{
    // raise ends the method by throwing, so no return follows.
    raise<NotSupportedException>(kSource, MessageId::FunctionNamedNotSupportedMedium,
                                 "getEncryptionKey");
}

HeapObjectPtr<KeyIdentifier> DbSignKeyManager::getDecryptionKey(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, MessageId::FunctionNamedNotSupportedMedium,
                                 "getDecryptionKey");
}

HeapObjectPtr<KeyIdentifier> DbSignKeyManager::getSigningKey(const BankingAccount& account)
{
    // Built without asking the card, so having an identifier does not show that the card holds a
    // key pair.
    return KeyIdentifier::create(KeyType::UserSigning, account);
}

HeapObjectPtr<KeyIdentifier> DbSignKeyManager::getVerifySignKey(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, MessageId::FunctionNamedNotSupportedMedium,
                                 "getVerifySignKey");
}

HeapObjectPtr<KeyIdentifier> DbSignKeyManager::getSigningKeyBuffer(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, MessageId::GetSigningKeyBufferNotSupportedChipcards,
                                 kMedium);
}

HeapObjectPtr<KeyIdentifier> DbSignKeyManager::getDecryptionKeyBuffer(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, MessageId::GetDecryptionKeyBufferNotSupportedChipcards,
                                 kMedium);
}

HeapObjectPtr<KeyIdentifier> DbSignKeyManager::getDigitalSigningKey(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, MessageId::GetDigitalSigningKeyNotSupportedChipcards,
                                 kMedium);
}

HeapObjectPtr<KeyIdentifier> DbSignKeyManager::getDigitalSigningKeyBuffer(const BankingAccount&)
{
    raise<NotSupportedException>(
        kSource, MessageId::GetDigitalSigningKeyBufferNotSupportedChipcards, kMedium);
}

} // namespace SecurityApi
