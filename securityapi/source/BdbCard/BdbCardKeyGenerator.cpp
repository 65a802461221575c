/*
 * Generates a user key pair on the card and then records it in the key log. The status of the
 * key's own log entry picks the path: an active key stays in place and the new pair goes into the
 * shared buffer, while an empty slot is filled directly. The checks come before the card command
 * and the log entries are written after it, so a refused or failed generation leaves those entries
 * as they were.
 */
#include "BdbCard/BdbCardKeyGenerator.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "CardCommon/CardHolderKeyIdentifier.h"
#include "Common/Exceptions/ActionNotAllowedException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardKeyGenerator"};
constexpr unsigned char kActive = 0x10;
constexpr unsigned char kEmpty = 0x08;
constexpr unsigned char kGenerated = 0x07;
constexpr unsigned char kBuffered = 0x02;

} // namespace

BdbCardKeyGenerator::~BdbCardKeyGenerator() = default;

void BdbCardKeyGenerator::generateKeys(const KeyIdentifier& key)
{
    const CardHolderKeyIdentifier& holder = BdbCardKeyManager::holderKeyOf(key);
    const auto slot = static_cast<unsigned char>(key.getBankingAccount().getBankReference() & 0xFF);
    const bool signing = key.getKeyType() == KeyType::UserSigning;
    // For slot 3 the own number is 0x83 for signing and 0x88 for deciphering.
    const unsigned char buffer = signing ? BdbCard::kSigningKeyBuffer : BdbCard::kCipherKeyBuffer;
    // Any other key type has no slot: the key log refuses the number.
    const unsigned char own =
        static_cast<unsigned char>((signing                                       ? 0x80
                                    : key.getKeyType() == KeyType::UserDecryption ? 0x85
                                                                                  : 0x00) +
                                   slot);
    // The version byte of the private key identifier serves as the length for the generation.
    const unsigned char length = holder.getPrivateKeyIdentifier().getKeyVersion();
    BdbCardDF_BANKING_EF_KEY_LOG* keyLog = card_->getDF_BANKING()->getEF_KEY_LOG();
    BdbCardKeyDescriptor descriptor = keyLog->readKeyDescriptor(own);
    if (descriptor.getStatus() == kActive) {
        if (keyLog->isBufferLocked(key.getKeyType())) {
            raise<ActionNotAllowedException>(kSource, MessageId::BufferKeyGenerationUse);
        }
        // Set before the copy, so both entries get 0x02. Number and kind are also the same in
        // both, and only the version differs: 4 in the slot gives 5 in the buffer.
        descriptor.setStatus(kBuffered);
        // The buffer's entry carries the next version: a key at version 999
        // has none (541), and nothing is generated or marked for it.
        BdbCardKeyDescriptor renewed = descriptor;
        renewed.setVersion(
            static_cast<uint16_t>(BdbCardKeyDescriptor::decimalValue(descriptor.getVersion()) + 1));
        card_->generatePublicKeyPair(buffer, length);
        keyLog = card_->getDF_BANKING()->getEF_KEY_LOG();
        keyLog->writeKeyDescriptor(own, descriptor);
        keyLog->writeKeyDescriptor(buffer, renewed);
        return;
    }
    // A slot left at 0x02 by an earlier call ends here too, so a renewal cannot be started twice.
    if (descriptor.getStatus() != kEmpty) {
        raise<KeyNotValidatedException>(kSource, MessageId::KeyStateBeforeGenerationNot);
    }
    card_->generatePublicKeyPair(own, length);
    keyLog = card_->getDF_BANKING()->getEF_KEY_LOG();
    if (signing) {
        keyLog->setSigningBufferLocked(false);
    } else {
        keyLog->setCipherBufferLocked(false);
    }
    descriptor.setNumber(static_cast<uint16_t>(1));
    descriptor.setVersion(static_cast<uint16_t>(1));
    // 0x07 does not count as validated, so the new key is not usable for deciphering until its
    // status changes.
    descriptor.setStatus(kGenerated);
    keyLog->writeKeyDescriptor(own, descriptor);
}

} // namespace SecurityApi
