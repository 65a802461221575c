/*
 * Reads public keys from the card and stores bank keys on it. A key is spread over three places:
 * the modulus in the IPF record, number, version and status in the key log, and the bank key name
 * in EF_BNK. getKey gathers these into a PublicKeyRSA and first generates a user key that is still
 * empty. setKey takes bank keys only and finishes its checks of the key and its name before the
 * first write. A stored bank key starts out unvalidated and has to be activated through the key
 * state manager.
 */
#include "BdbCard/BdbCardPublicKeyStore.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardBankManager.h"
#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_BNK.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "BdbCard/BdbCardDF_BANKING_IPF.h"
#include "BdbCard/BdbCardKeyGenerator.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "CardCommon/CardBankKeyIdentifier.h"
#include "CardCommon/CardHolderKeyIdentifier.h"
#include "Common/Exceptions/ActionNotAllowedException.h"
#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

#include <string>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardPublicKeyStore"};
constexpr unsigned char kEmpty = 0x08;
// In bytes: 96 bytes are a modulus of 768 bits.
constexpr uint32_t kModulusLength = 96;
constexpr uint32_t kExponentLength = 3;

// The last `length` bytes, when every byte before them is zero; a shorter
// value is right-aligned in zero bytes.
bool fitRight(const ByteArray& value, uint32_t length, ByteArray& fitted, bool align)
{
    if (value.size() <= length) {
        fitted = value;
        // Only the exponent is aligned: 03 becomes 00 00 03, so it can be compared byte for byte
        // with the fixed exponent. A short modulus keeps its length.
        if (align) {
            fitted.padLeft(length, 0x00);
        }
        return true;
    }
    // A 97-byte modulus with a leading 00 has one extra byte, and bytes 1 to 96 are kept. If that
    // first byte is not zero the value really is too long, and fitted is left unset.
    const uint32_t extra = value.size() - length;
    for (uint32_t i = 0; i < extra; ++i) {
        if (value.at(i) != 0x00) {
            return false;
        }
    }
    fitted = value.subArray(extra, length);
    return true;
}

// The name ends at the first 0xFF or at the end of the field, so a field filled with 0xFF gives an
// empty name.
std::string nameOf(const ByteArray& field)
{
    std::string name;
    for (uint32_t i = 0; i < field.size() && field.at(i) != 0xFF; ++i) {
        name.push_back(static_cast<char>(field.at(i)));
    }
    return name;
}

} // namespace

BdbCardPublicKeyStore::~BdbCardPublicKeyStore() = default;

PublicKeyRSA BdbCardPublicKeyStore::getKey(const KeyIdentifier& key)
{
    const unsigned char keyNumber = BdbCardKeyManager::keyNumberOf(key);
    // A generation buffer may be read only while it is locked for this key type. The test comes
    // first, so a refused request neither reads a descriptor nor generates a key.
    if (BdbCardKeyManager::asHolderKey(key) != nullptr &&
        (keyNumber == BdbCard::kCipherKeyBuffer || keyNumber == BdbCard::kSigningKeyBuffer) &&
        !card_->getDF_BANKING()->getEF_KEY_LOG()->isBufferLocked(key.getKeyType())) {
        raise<ActionNotAllowedException>(kSource, MessageId::BufferMayOnlyReadWhenBlocked);
    }
    const BankingAccount account = key.getBankingAccount();
    BdbCardKeyDescriptor descriptor =
        card_->getDF_BANKING()->getEF_KEY_LOG()->readKeyDescriptor(keyNumber);
    const bool userKey =
        key.getKeyType() == KeyType::UserSigning || key.getKeyType() == KeyType::UserDecryption;
    if (userKey && descriptor.getStatus() == kEmpty) {
        // A user key that does not exist yet is made for the slot of a bank
        // entry; a buffer, or a slot without an entry, has nothing to make
        // it for.
        if (keyNumber == BdbCard::kCipherKeyBuffer || keyNumber == BdbCard::kSigningKeyBuffer) {
            raise<BankNotFoundException>(kSource, MessageId::BankNotFoundMedium);
        }
        // The entry itself is not used; the call stands before the generation so that an exception
        // from it prevents keys being made for the slot.
        BdbCardBankManager(card_, true).readEntry(account.getBankReference());
        BdbCardKeyGenerator(card_).generateKeys(key);
        // Read again because the copy from before the generation still holds the old status, and
        // the number and version returned below come from this descriptor.
        descriptor = card_->getDF_BANKING()->getEF_KEY_LOG()->readKeyDescriptor(keyNumber);
    }
    const std::string name =
        nameOf(card_->getDF_BANKING()->getEF_BNK()->getBankKeyName(account.getBankReference()));
    BdbCardDF_BANKING_IPFRecord record = card_->getDF_BANKING()->getIPF()->getIPFRecord(keyNumber);
    record.normaliseAlgorithm();
    // The exponent is the fixed one of the record class, as the record stores none; number and
    // version come from the key log, not from the IPF record.
    return PublicKeyRSA(
        record.getModulus(), BdbCardDF_BANKING_IPFRecord::getExponent(),
        static_cast<uint16_t>(BdbCardKeyDescriptor::decimalValue(descriptor.getNumber())),
        static_cast<uint16_t>(BdbCardKeyDescriptor::decimalValue(descriptor.getVersion())), name);
}

void BdbCardPublicKeyStore::setKey(const KeyIdentifier& key, const PublicKeyRSA& publicKey)
{
    const auto* bank = BdbCardKeyManager::asBankKey(key);
    if (bank == nullptr) {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassedOnlyBankKeys);
    }
    const unsigned char keyNumber = BdbCardKeyManager::keyNumberOf(key);
    ByteArray modulus;
    // Leading zero bytes, as a signed integer encoding may add, are dropped here, so such a
    // modulus is not refused for its length alone.
    if (!fitRight(publicKey.getModulus(), kModulusLength, modulus, false)) {
        raise<ParameterException>(kSource, MessageId::MoreThanBytesUsedModulus,
                                  std::to_string(kModulusLength));
    }
    ByteArray exponent;
    if (!fitRight(publicKey.getExponent(), kExponentLength, exponent, true)) {
        raise<ParameterException>(kSource, MessageId::MoreThanBytesUsedExponent,
                                  std::to_string(kExponentLength));
    }
    // The IPF record has no exponent: the card enciphers and verifies with
    // 65537, so a key of another exponent would be used wrongly.
    if (exponent != BdbCardDF_BANKING_IPFRecord::getExponent()) {
        raise<ParameterException>(kSource, MessageId::KeyCannotAdded);
    }
    BdbCardDF_BANKING_EF_KEY_LOG* keyLog = card_->getDF_BANKING()->getEF_KEY_LOG();
    BdbCardKeyDescriptor descriptor = keyLog->readKeyDescriptor(keyNumber);
    descriptor.setNumber(publicKey.getKeyNumber());
    descriptor.setVersion(publicKey.getKeyVersion());
    // A new key replaces whatever was validated before, so the status goes back to 0x08, and
    // getKeyState reports the key as not validated until activateKey writes 0x10.
    descriptor.setStatus(kEmpty);
    const PublicKeyRSA stored(modulus, exponent, publicKey.getKeyNumber(),
                              publicKey.getKeyVersion(), publicKey.getName());
    const ByteArray name(publicKey.getName());
    BdbCardBankManager bankManager(card_, true);
    // The name is checked before the first write, although it is stored last; a name refused only
    // at the end would leave the new key on the card beside the old name.
    bankManager.checkBankKeyName(name);
    // Written before the modulus, so if storing the key fails, the key log already shows the slot
    // as 0x08 and the key does not count as validated.
    keyLog->writeKeyDescriptor(keyNumber, descriptor);
    card_->getDF_BANKING()->getIPF()->storeBankKey(
        makeHeapObject<CardBankKeyIdentifier>(key.getKeyType(), key.getBankingAccount(),
                                              bank->getPublicKeyIdentifier()),
        stored);
    bankManager.setBankKeyName(key.getBankingAccount(), name);
}

} // namespace SecurityApi
