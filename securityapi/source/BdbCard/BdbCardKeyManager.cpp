/*
 * Computes which card key belongs to a bank account and checks identifiers that come back from
 * callers. The getters add the account's slot to a base for each kind of key: 0x80 signing, 0x85
 * deciphering, 0x90 bank signature, 0x95 bank encryption. The other card classes pass their
 * identifiers through holderKeyOf, bankKeyOf or keyNumberOf, which refuse a wrong class or an
 * account without a slot before the card is used. No card is needed here, and no state is kept.
 */
#include "BdbCard/BdbCardKeyManager.h"

#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "CardCommon/CardBankKeyIdentifier.h"
#include "CardCommon/CardHolderKeyIdentifier.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Values/KeyTypes.h"

#include <optional>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardKeyManager"};
constexpr const char* kMedium = "BdB";
// Goes into every identifier made here. The key generator takes it from the private key identifier
// as the length of the new key, so changing it changes more than a label.
constexpr unsigned char kKeyVersion = BdbCardKeyManager::kKeyVersion;

unsigned char slotOf(const BankingAccount& account)
{
    // An account not chosen on the card names keys of no slot: the box asks
    // for its identifiers before a bank is chosen, and any use of them on
    // the card is refused before a command (25, see requireSlot).
    if (!account.hasBankReference()) {
        return 0;
    }
    const uint16_t reference = account.getBankReference();
    // Slots count from 1. A number beyond the last slot would run into the range of the next kind
    // of key, so it is refused instead of being added to a base.
    if (reference == 0 || reference > BdbCardDF_BANKING_EF_KEY_LOG::kKeySlots) {
        raise<SimpleException>(kSource, MessageId::ErrorAssigningKeyIdentifier);
    }
    return static_cast<unsigned char>(reference);
}

HeapObjectPtr<KeyIdentifier> bankKey(int32_t keyType, const BankingAccount& account,
                                     unsigned char number)
{
    return makeHeapObject<CardBankKeyIdentifier>(keyType, account,
                                                 CardPublicKeyIdentifier(number, kKeyVersion));
}

// Public and private key share one number. With `second` given, the identifier also names a second
// pair, which the callers use for the buffer; without it both optionals stay empty.
HeapObjectPtr<KeyIdentifier> holderKey(int32_t keyType, const BankingAccount& account,
                                       unsigned char number, std::optional<unsigned char> second)
{
    std::optional<CardPublicKeyIdentifier> secondPublic;
    std::optional<CardPrivateKeyIdentifier> secondPrivate;
    if (second) {
        secondPublic = CardPublicKeyIdentifier(*second, kKeyVersion);
        secondPrivate = CardPrivateKeyIdentifier(*second, kKeyVersion);
    }
    return makeHeapObject<CardHolderKeyIdentifier>(
        keyType, account, CardPublicKeyIdentifier(number, kKeyVersion),
        CardPrivateKeyIdentifier(number, kKeyVersion), secondPublic, secondPrivate);
}

// ContentException 25 for the key of an account without a bank reference.
void requireSlot(const KeyIdentifier& key)
{
    // The call is made only for its exception, so the value is dropped on purpose.
    static_cast<void>(key.getBankingAccount().getBankReference());
}

// The identifier as a card key of one kind, of a slot.
template <class CardKey> const CardKey& slotKeyOf(const KeyIdentifier& key)
{
    // The class is checked before the slot, so an identifier of the wrong class gets 287 even when
    // its account has no bank reference either.
    const auto* cardKey = dynamic_cast<const CardKey*>(&key);
    if (cardKey == nullptr) {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    requireSlot(key);
    return *cardKey;
}

// The public key number of a card bank key or card holder key of a slot;
// ParameterException `otherClass` for any other identifier.
unsigned char publicKeyNumber(const KeyIdentifier& key, MessageId otherClass)
{
    // Both classes carry a public key identifier but are cast to separately. The caller chooses
    // the message for other classes, which is the only difference between keyNumberOf and
    // getKeyNumber.
    unsigned char number = 0;
    if (const auto* bank = dynamic_cast<const CardBankKeyIdentifier*>(&key)) {
        number = bank->getPublicKeyIdentifier().getKeyNumber();
    } else if (const auto* holder = dynamic_cast<const CardHolderKeyIdentifier*>(&key)) {
        number = holder->getPublicKeyIdentifier().getKeyNumber();
    } else {
        raise<ParameterException>(kSource, otherClass);
    }
    requireSlot(key);
    return number;
}

} // namespace

BdbCardKeyManager::~BdbCardKeyManager() = default;

// Slot 1 gives 0x96. An account without a bank reference gives the bare base 0x95, which no slot
// uses.
HeapObjectPtr<KeyIdentifier> BdbCardKeyManager::getEncryptionKey(const BankingAccount& account)
{
    return bankKey(KeyType::BankEncryption, account,
                   static_cast<unsigned char>(0x95 + slotOf(account)));
}

// Slot 1 gives 0x86, with the cipher key buffer 0x8E as the second pair.
HeapObjectPtr<KeyIdentifier> BdbCardKeyManager::getDecryptionKey(const BankingAccount& account)
{
    return holderKey(KeyType::UserDecryption, account,
                     static_cast<unsigned char>(0x85 + slotOf(account)), 0x8E);
}

// Slot 1 gives 0x81, with the signing key buffer 0x8F as the second pair.
HeapObjectPtr<KeyIdentifier> BdbCardKeyManager::getSigningKey(const BankingAccount& account)
{
    return holderKey(KeyType::UserSigning, account,
                     static_cast<unsigned char>(0x80 + slotOf(account)), 0x8F);
}

HeapObjectPtr<KeyIdentifier> BdbCardKeyManager::getVerifySignKey(const BankingAccount& account)
{
    return bankKey(KeyType::BankSignature, account,
                   static_cast<unsigned char>(0x90 + slotOf(account)));
}

// The buffer number is the same for every account, so no slot is worked out. The account still
// matters later: holderKeyOf asks it for its bank reference.
HeapObjectPtr<KeyIdentifier> BdbCardKeyManager::getSigningKeyBuffer(const BankingAccount& account)
{
    return holderKey(KeyType::UserSigning, account, 0x8F, std::nullopt);
}

HeapObjectPtr<KeyIdentifier>
BdbCardKeyManager::getDecryptionKeyBuffer(const BankingAccount& account)
{
    return holderKey(KeyType::UserDecryption, account, 0x8E, std::nullopt);
}

// Raises for every account, as does the buffer variant below, so callers get no null to test for.
HeapObjectPtr<KeyIdentifier> BdbCardKeyManager::getDigitalSigningKey(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, MessageId::GetDigitalSigningKeyNotSupportedChipcards,
                                 kMedium);
}

HeapObjectPtr<KeyIdentifier> BdbCardKeyManager::getDigitalSigningKeyBuffer(const BankingAccount&)
{
    raise<NotSupportedException>(
        kSource, MessageId::GetDigitalSigningKeyBufferNotSupportedChipcards, kMedium);
}

// The asBankKey and asHolderKey functions only test the class: they return null on a mismatch,
// raise nothing and do not look at the slot. Use bankKeyOf or holderKeyOf before working on the
// card.
const CardBankKeyIdentifier* BdbCardKeyManager::asBankKey(const KeyIdentifier& key)
{
    return dynamic_cast<const CardBankKeyIdentifier*>(&key);
}

const CardHolderKeyIdentifier* BdbCardKeyManager::asHolderKey(const KeyIdentifier& key)
{
    return dynamic_cast<const CardHolderKeyIdentifier*>(&key);
}

// A null pointer casts to null, so the result does not tell a missing key from one of another
// class.
const CardBankKeyIdentifier* BdbCardKeyManager::asBankKey(const HeapObjectPtr<KeyIdentifier>& key)
{
    return dynamic_cast<const CardBankKeyIdentifier*>(key.get());
}

const CardHolderKeyIdentifier*
BdbCardKeyManager::asHolderKey(const HeapObjectPtr<KeyIdentifier>& key)
{
    return dynamic_cast<const CardHolderKeyIdentifier*>(key.get());
}

// The reference points into the identifier passed in, so it must not outlive that object.
const CardHolderKeyIdentifier& BdbCardKeyManager::holderKeyOf(const KeyIdentifier& key)
{
    return slotKeyOf<CardHolderKeyIdentifier>(key);
}

const CardBankKeyIdentifier& BdbCardKeyManager::bankKeyOf(const KeyIdentifier& key)
{
    return slotKeyOf<CardBankKeyIdentifier>(key);
}

unsigned char BdbCardKeyManager::keyNumberOf(const KeyIdentifier& key)
{
    return publicKeyNumber(key, MessageId::InvalidKeyTypePassed);
}

// The handle must hold a key, because it is dereferenced before any check.
unsigned char BdbCardKeyManager::getKeyNumber(const HeapObjectPtr<KeyIdentifier>& key)
{
    return publicKeyNumber(*key, MessageId::InvalidKeyIdentifierClass);
}

} // namespace SecurityApi
