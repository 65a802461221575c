/*
 * Encrypts a message key for the bank after checking that the bank's key may be used. Control runs
 * from the key type to the validation flag of the key state manager, then to the public-key store,
 * and only then to the card object's encypher. The key state manager and this class should share
 * one public-key store, since the state reported depends on which keys that store has.
 */
#include "SeccosCard/SeccosHybridEncrypter.h"

#include "Common/Exceptions/BankKeysNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Common/Values/RsaPublicKey.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosKeyStateManager.h"
#include "SeccosCard/SeccosPublicKeyStore.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosHybridEncrypter"};

} // namespace

SeccosHybridEncrypter::SeccosHybridEncrypter(SeccosCard* card, SeccosPublicKeyStore* publicKeys,
                                             SeccosKeyStateManager* keyStates)
    : CardHybridEncrypter(card), card_(card), publicKeys_(publicKeys), keyStates_(keyStates)
{
}

SeccosHybridEncrypter::~SeccosHybridEncrypter() = default;

ByteArray SeccosHybridEncrypter::encryptMessageKey(const KeyIdentifier& key,
                                                   const ByteArray& messageKey)
{
    if (key.getKeyType() != KeyType::BankEncryption) {
        raise<ParameterException>(kSource, MessageId::InvalidEncryptionKey);
    }
    // Runs before the key is fetched, so an unvalidated key is never used for encryption.
    checkBankEncryptionKey(key);
    const PublicKeyRSA stored = publicKeys_->getKey(key);
    return card_->encypher(RsaPublicKey(stored.getModulus(), stored.getExponent()), messageKey);
}

void SeccosHybridEncrypter::checkBankEncryptionKey(const KeyIdentifier& key)
{
    const KeyState state = keyStates_->getKeyState(key.getBankingAccount());
    if (!state.isBankCipherKeyValidated()) {
        raise<KeyNotValidatedException>(kSource, MessageId::EncryptionKeyNotYetValidated);
    }
    // Reached with a store that is not persistent: for a persistent one getKeyState already clears
    // the flag of a missing key, and the check above raises instead.
    if (!publicKeys_->hasBankKey(key)) {
        raise<BankKeysNotFoundException>(kSource, MessageId::EncryptionKeyMissing);
    }
}

} // namespace SecurityApi
