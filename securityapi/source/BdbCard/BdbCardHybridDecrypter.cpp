/*
 * Deciphers a message key with the private key of a card holder key, after checking the
 * identifier, the key log and the key type in that order. The identifier supplies both key
 * numbers, and the log entry under the public number decides whether the card is asked at all.
 */
#include "BdbCard/BdbCardHybridDecrypter.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "CardCommon/CardHolderKeyIdentifier.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardHybridDecrypter"};
} // namespace

BdbCardHybridDecrypter::~BdbCardHybridDecrypter() = default;

ByteArray BdbCardHybridDecrypter::deCryptMessageKey(const KeyIdentifier& key,
                                                    const ByteArray& encryptedMessageKey, int32_t)
{
    const CardHolderKeyIdentifier& holder = BdbCardKeyManager::holderKeyOf(key);
    const unsigned char publicKey = holder.getPublicKeyIdentifier().getKeyNumber();
    const BdbCardKeyDescriptor descriptor =
        card_->getDF_BANKING()->getEF_KEY_LOG()->readKeyDescriptor(publicKey);
    // A signing key is a holder key as well and passes holderKeyOf, so the type needs its own
    // check.
    if (key.getKeyType() != KeyType::UserDecryption) {
        raise<ParameterException>(kSource, MessageId::KeyStateCannotChecked);
    }
    // A freshly generated key has status 0x07 and is stopped here, before the decipher command.
    if (!descriptor.isValidated()) {
        raise<KeyNotValidatedException>(kSource, MessageId::DecryptionKeyNotYetValidated);
    }
    return card_->decypher(holder.getPrivateKeyIdentifier().getKeyNumber(), publicKey,
                           encryptedMessageKey);
}

} // namespace SecurityApi
