/*
 * Reports and changes the state of a bank slot's keys through the status bytes in the card's key
 * log. Key numbers come from BdbCardKeyManager, and each change reads a whole descriptor, replaces
 * its status and writes it back, so the other fields are kept. getKeyState judges user keys and
 * bank keys by different rules. activateKey marks a bank key itself and hands a user key to
 * activateUserKey, which may first have to move a buffered pair into the slot and then releases
 * the generation buffer. Locking and the setRah call are refused for this medium.
 */
#include "BdbCard/BdbCardKeyStateManager.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "CardCommon/CardBankKeyIdentifier.h"
#include "CardCommon/CardHolderKeyIdentifier.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardKeyStateManager"};
constexpr const char* kMedium = "BdB";
// Status byte values of a key log descriptor. This code writes only 0x10 and 0x08; the others are
// only compared with what was read.
constexpr unsigned char kActive = 0x10;
constexpr unsigned char kEmpty = 0x08;
constexpr unsigned char kGenerated = 0x07;
constexpr unsigned char kBuffered = 0x02;
constexpr unsigned char kNotActive1 = 0x01;
constexpr unsigned char kNotActive0 = 0x00;

// Works by exclusion: a status other than 0x07, 0x01, 0x00 and 0x08 counts as active. That
// includes 0x02, so getKeyState reports a user key with a waiting pair as active and as buffered
// at once.
bool userKeyActive(unsigned char status)
{
    return status != kGenerated && status != kNotActive1 && status != kNotActive0 &&
           status != kEmpty;
}

// holderKeyOf throws for a bank key or for an account without a bank reference, so a number
// returned here belongs to a user key of a named slot.
unsigned char holderNumber(const HeapObjectPtr<KeyIdentifier>& key)
{
    return BdbCardKeyManager::holderKeyOf(*key).getPublicKeyIdentifier().getKeyNumber();
}

unsigned char bankNumber(const HeapObjectPtr<KeyIdentifier>& key)
{
    return BdbCardKeyManager::bankKeyOf(*key).getPublicKeyIdentifier().getKeyNumber();
}

} // namespace

BdbCardKeyStateManager::~BdbCardKeyStateManager() = default;

KeyState BdbCardKeyStateManager::getKeyState(const BankingAccount& account)
{
    // No bank chosen (as in the info mode): the user keys belong to bank
    // slots, and no slot is named, so there is nothing to make, activate or
    // send for it.
    if (!account.hasBankReference()) {
        return KeyState(true, true, false, false, false, false, false, false);
    }
    // All four identifiers and their numbers are worked out before the key log is touched, so an
    // account whose slot has no keys raises its exception before any descriptor is read.
    BdbCardKeyManager keys;
    const HeapObjectPtr<KeyIdentifier> bankCipher = keys.getEncryptionKey(account);
    const HeapObjectPtr<KeyIdentifier> userCipher = keys.getDecryptionKey(account);
    const HeapObjectPtr<KeyIdentifier> userSigning = keys.getSigningKey(account);
    const HeapObjectPtr<KeyIdentifier> bankSigning = keys.getVerifySignKey(account);
    const unsigned char userCipherNumber = holderNumber(userCipher);
    const unsigned char bankSigningNumber = bankNumber(bankSigning);
    const unsigned char userSigningNumber = holderNumber(userSigning);
    const unsigned char bankCipherNumber = bankNumber(bankCipher);
    BdbCardDF_BANKING_EF_KEY_LOG* keyLog = card_->getDF_BANKING()->getEF_KEY_LOG();
    const unsigned char userCipherState = keyLog->readKeyDescriptor(userCipherNumber).getStatus();
    const unsigned char bankSigningState = keyLog->readKeyDescriptor(bankSigningNumber).getStatus();
    const unsigned char userSigningState = keyLog->readKeyDescriptor(userSigningNumber).getStatus();
    const unsigned char bankCipherState = keyLog->readKeyDescriptor(bankCipherNumber).getStatus();
    // The order is user cipher, user signing, bank cipher, bank signing, then the two buffered
    // flags, cipher first. Bank keys need exactly 0x10, whereas user keys pass by exclusion: a
    // status of 0x02 gives active and buffered for a user key but not validated for a bank key.
    return KeyState(userKeyActive(userCipherState), userKeyActive(userSigningState),
                    bankCipherState == kActive, bankSigningState == kActive,
                    userCipherState == kBuffered, userSigningState == kBuffered, false, false);
}

void BdbCardKeyStateManager::lockKeys(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, MessageId::KeyLockNotSupportedChipcards, kMedium);
}

void BdbCardKeyStateManager::unlockKeys(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, MessageId::KeyLockNotSupportedChipcards, kMedium);
}

void BdbCardKeyStateManager::setRah(uint16_t, bool)
{
    raise<NotSupportedException>(kSource, MessageId::RahNotSupportedChipcard, kMedium);
}

void BdbCardKeyStateManager::activateKey(const KeyIdentifier& key)
{
    // The null test only picks the branch. bankKeyOf is still needed, because it also refuses an
    // account without a bank reference.
    if (BdbCardKeyManager::asBankKey(key) != nullptr) {
        const unsigned char number =
            BdbCardKeyManager::bankKeyOf(key).getPublicKeyIdentifier().getKeyNumber();
        // The type is checked before the key log is read, so a refused key leaves its descriptor
        // as it was.
        if (key.getKeyType() != KeyType::BankSignature &&
            key.getKeyType() != KeyType::BankEncryption) {
            raise<ParameterException>(kSource, MessageId::KeyStateCannotSetVerified);
        }
        BdbCardDF_BANKING_EF_KEY_LOG* keyLog = card_->getDF_BANKING()->getEF_KEY_LOG();
        BdbCardKeyDescriptor descriptor = keyLog->readKeyDescriptor(number);
        descriptor.setStatus(kActive);
        keyLog->writeKeyDescriptor(number, descriptor);
        return;
    }
    if (BdbCardKeyManager::asHolderKey(key) != nullptr) {
        activateUserKey(BdbCardKeyManager::holderKeyOf(key));
        return;
    }
    raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
}

void BdbCardKeyStateManager::activateUserKey(const KeyIdentifier& key)
{
    // Only the low byte of the bank reference is used as the slot, counted from 1. For slot 3 the
    // signing key is 0x81 + 3 - 1 = 0x83 and the cipher key 0x86 + 3 - 1 = 0x88, the same numbers
    // as 0x80 + r and 0x85 + r in BdbCardKeyManager.
    const auto slot = static_cast<unsigned char>(key.getBankingAccount().getBankReference() & 0xFF);
    unsigned char own = 0;
    unsigned char buffer = 0;
    if (key.getKeyType() == KeyType::UserSigning) {
        own = static_cast<unsigned char>(0x81 + slot - 1);
        buffer = BdbCard::kSigningKeyBuffer;
    } else if (key.getKeyType() == KeyType::UserDecryption) {
        own = static_cast<unsigned char>(0x86 + slot - 1);
        buffer = BdbCard::kCipherKeyBuffer;
    } else {
        raise<ParameterException>(kSource, MessageId::KeyStateCannotSetVerified);
    }
    BdbCardDF_BANKING_EF_KEY_LOG* keyLog = card_->getDF_BANKING()->getEF_KEY_LOG();
    BdbCardKeyDescriptor descriptor = keyLog->readKeyDescriptor(own);
    // An active key returns at once and leaves the buffer lock alone. A status of 0x02 needs the
    // pair moved, 0x07 and 0x00 only need a new status, and the rest, such as 0x08 or 0x01, are
    // refused.
    switch (descriptor.getStatus()) {
    case kActive:
        return;
    case kBuffered:
        descriptor = keyLog->readKeyDescriptor(own);
        if (descriptor.getStatus() != kBuffered) {
            raise<ContentException>(kSource, MessageId::KeyStatePriorActivationNot);
        }
        // The slot is marked empty before the pair is moved from the buffer into it. An exception
        // from activateKeyPair skips the unlocking below, so the buffer stays locked.
        descriptor.setStatus(kEmpty);
        keyLog->writeKeyDescriptor(own, descriptor);
        card_->activateKeyPair(buffer, own);
        break;
    case kGenerated:
    case kNotActive0:
        descriptor.setStatus(kActive);
        keyLog->writeKeyDescriptor(own, descriptor);
        break;
    default:
        raise<ContentException>(kSource, MessageId::KeyStateNotPriorVerification);
    }
    keyLog = card_->getDF_BANKING()->getEF_KEY_LOG();
    // Reached only after an activation in this call. Other key types were refused above, so the
    // else branch can only be the signing key.
    if (key.getKeyType() == KeyType::UserDecryption) {
        keyLog->setCipherBufferLocked(false);
    } else {
        keyLog->setSigningBufferLocked(false);
    }
}

void BdbCardKeyStateManager::deactivateKey(const KeyIdentifier& key)
{
    // bankKeyOf throws for a user key, so only bank keys can be deactivated. The status 0x08
    // written below makes getKeyState report the key as not validated, since it accepts nothing
    // but 0x10 there.
    const unsigned char number =
        BdbCardKeyManager::bankKeyOf(key).getPublicKeyIdentifier().getKeyNumber();
    if (key.getKeyType() != KeyType::BankSignature && key.getKeyType() != KeyType::BankEncryption) {
        raise<ParameterException>(kSource, MessageId::KeyStateCannotSet);
    }
    BdbCardDF_BANKING_EF_KEY_LOG* keyLog = card_->getDF_BANKING()->getEF_KEY_LOG();
    BdbCardKeyDescriptor descriptor = keyLog->readKeyDescriptor(number);
    descriptor.setStatus(kEmpty);
    keyLog->writeKeyDescriptor(number, descriptor);
}

} // namespace SecurityApi
