/*
 * Enciphers a message key with a bank's public cipher key, once the identifier, the key log and
 * the key type have passed. The log is read under the bank key's own number, even where the card
 * then enciphers under another reference.
 */
#include "BdbCard/BdbCardHybridEncrypter.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "CardCommon/CardBankKeyIdentifier.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardHybridEncrypter"};
constexpr unsigned char kVariant1CipherKey = 0x86;
} // namespace

BdbCardHybridEncrypter::BdbCardHybridEncrypter(BdbCard* card)
    : CardHybridEncrypter(card), card_(card)
{
}

BdbCardHybridEncrypter::~BdbCardHybridEncrypter() = default;

ByteArray BdbCardHybridEncrypter::encryptMessageKey(const KeyIdentifier& key,
                                                    const ByteArray& messageKey)
{
    const unsigned char number =
        BdbCardKeyManager::bankKeyOf(key).getPublicKeyIdentifier().getKeyNumber();
    const BdbCardKeyDescriptor descriptor =
        card_->getDF_BANKING()->getEF_KEY_LOG()->readKeyDescriptor(number);
    // A bank signature key is a bank key too and passes bankKeyOf, so only this check keeps it
    // out.
    if (key.getKeyType() != KeyType::BankEncryption) {
        raise<ParameterException>(kSource, MessageId::KeyStateCannotChecked);
    }
    if (!descriptor.isValidated()) {
        raise<KeyNotValidatedException>(kSource, MessageId::EncryptionKeyNotYetValidated);
    }
    const unsigned char reference = card_->isVariant1() ? kVariant1CipherKey : number;
    const ByteArray answer = card_->encypher(reference, messageKey);
    // An empty answer has no first byte to drop, and size() - 1 would be no valid length. A
    // one-byte answer comes out empty.
    if (answer.empty()) {
        return answer;
    }
    return answer.subArray(1, answer.size() - 1);
}

} // namespace SecurityApi
