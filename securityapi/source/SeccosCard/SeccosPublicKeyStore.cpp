/*
 * Splits requests by key type and answers them from the bank key store beside the card or from
 * files on the card. For a card holder's key, modulus and exponent come from a key file that is
 * walked header by header, while number and version come from a notepad record; getCardHolderKey
 * joins the two. The type is checked before the card or the store is asked for a key, so a wrong
 * type costs no read.
 */
#include "SeccosCard/SeccosPublicKeyStore.h"

#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosCardDF_NOTEPAD_EF_NP.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_PK_CH_AUT.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_PK_CH_DS.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_PK_CH_KE.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosPublicKeyStore"};
// One tag byte, the byte 0x82 and the two length bytes it announces.
constexpr uint16_t kHeader = 4;

bool isBankKey(int32_t type)
{
    return type == 1 || type == 2;
}

bool isCardHolderKey(int32_t type)
{
    return type == 0 || type == 3 || type == 6;
}

void requireCardHolderKey(const KeyIdentifier& key, SourceLine where = SourceLine::current())
{
    if (!isCardHolderKey(key.getKeyType())) {
        raise<ParameterException>({kSource, where}, MessageId::InvalidKeyTypePassed);
    }
}

void requireBankKeyQuery(const KeyIdentifier& key, SourceLine where = SourceLine::current())
{
    if (!isBankKey(key.getKeyType())) {
        raise<ParameterException>({kSource, where}, MessageId::OnlyPublicBankKeysCanRetrieved);
    }
}

// The length a key-file header gives, after its two tag bytes.
uint16_t lengthAfter(const ByteArray& header, unsigned char tag)
{
    // The size is tested first, so a short read ends in this exception before at() is reached.
    if (header.size() < kHeader || header.at(0) != tag || header.at(1) != 0x82) {
        raise<ContentException>(kSource, MessageId::StructureKeyFileInconsistent);
    }
    const uint16_t length = header.getUInt16(2);
    // The length sets the size of the next read and, for the modulus, the place of the next
    // header, so 0 is refused here.
    if (length == 0) {
        raise<ContentException>(kSource, MessageId::InvalidLengthKeyFile);
    }
    return length;
}

} // namespace

SeccosPublicKeyStore::SeccosPublicKeyStore(SeccosCard* card) : card_(card), bankKeys_(card) {}

SeccosPublicKeyStore::~SeccosPublicKeyStore() = default;

PublicKeyRSA SeccosPublicKeyStore::getKey(const KeyIdentifier& key)
{
    if (isBankKey(key.getKeyType())) {
        return getBankKey(key);
    }
    // Types 1 and 2 have left above, so what is refused here is a type in neither group, such as
    // 4.
    requireCardHolderKey(key);
    return getCardHolderKey(key);
}

RsaPublicKey SeccosPublicKeyStore::getRsaPublicKey(const KeyIdentifier& key)
{
    if (isBankKey(key.getKeyType())) {
        const PublicKeyRSA bank = getBankKey(key);
        return RsaPublicKey(bank.getModulus(), bank.getExponent());
    }
    // Leaves out the notepad record that getKey reads as well, because number and version are not
    // part of this result.
    return readCardHolderRsaKey(key);
}

void SeccosPublicKeyStore::setKey(const KeyIdentifier& key, const PublicKeyRSA& publicKey)
{
    requireBankKey(key);
    bankKeys_.addBankKey(key, publicKey);
}

bool SeccosPublicKeyStore::hasBankKey(const KeyIdentifier& key)
{
    requireBankKeyQuery(key);
    return bankKeys_.hasBankKey(key);
}

bool SeccosPublicKeyStore::isBankKeyStorePersistent(const KeyIdentifier& key)
{
    // The key serves the type check alone; the answer is that of the store as a whole.
    requireBankKeyQuery(key);
    return bankKeys_.isPersistent();
}

PublicKeyRSA SeccosPublicKeyStore::getBankKey(const KeyIdentifier& key)
{
    requireBankKeyQuery(key);
    return bankKeys_.getBankKey(key);
}

KeyInfo SeccosPublicKeyStore::getKeyInfo(const KeyIdentifier& key)
{
    if (isBankKey(key.getKeyType())) {
        return getBankKeyInfo(key);
    }
    return getCardHolderKeyInfo(key);
}

PublicKeyRSA SeccosPublicKeyStore::getCardHolderKey(const KeyIdentifier& key)
{
    const RsaPublicKey rsa = readCardHolderRsaKey(key);
    const KeyInfo info = getCardHolderKeyInfo(key);
    return PublicKeyRSA(rsa.getModulus(), rsa.getExponent(),
                        static_cast<uint16_t>(info.getKeyNumber()),
                        static_cast<uint16_t>(info.getKeyVersion()), "");
}

ByteArray SeccosPublicKeyStore::readKeyFile(int32_t keyType, uint16_t offset, uint16_t length)
{
    // On a card without a key exchange key, type 3 is answered from the authentication key's file.
    // The last return takes whatever type is left, so the caller must have let through types 0, 3
    // and 6 only.
    if (keyType == 0 || (keyType == 3 && !card_->hasKeyExchangeKey())) {
        return SeccosCardDF_SIG__EF_PK_CH_AUT(card_).read(offset, length);
    }
    if (keyType == 3) {
        return SeccosCardDF_SIG__EF_PK_CH_KE(card_).read(offset, length);
    }
    return SeccosCardDF_SIG__EF_PK_CH_DS(card_).read(offset, length);
}

RsaPublicKey SeccosPublicKeyStore::readCardHolderRsaKey(const KeyIdentifier& key)
{
    requireCardHolderKey(key);
    const int32_t type = key.getKeyType();
    const uint16_t modulusLength = lengthAfter(readKeyFile(type, 0, kHeader), 0x81);
    const ByteArray modulus = readKeyFile(type, kHeader, modulusLength);
    // With a modulus of 128 bytes the exponent's header lies at 4 + 128 = 132 and its value at
    // 136.
    const auto exponentHeader = static_cast<uint16_t>(kHeader + modulusLength);
    const uint16_t exponentLength = lengthAfter(readKeyFile(type, exponentHeader, kHeader), 0x82);
    const ByteArray exponent =
        readKeyFile(type, static_cast<uint16_t>(exponentHeader + kHeader), exponentLength);
    return RsaPublicKey(modulus, exponent);
}

KeyInfo SeccosPublicKeyStore::getBankKeyInfo(const KeyIdentifier& key)
{
    const PublicKeyRSA bank = getKey(key);
    // KeyInfo is given the version first, the reverse of the order in which getCardHolderKey hands
    // the two to PublicKeyRSA.
    return KeyInfo(bank.getKeyVersion(), bank.getKeyNumber());
}

KeyInfo SeccosPublicKeyStore::getCardHolderKeyInfo(const KeyIdentifier& key)
{
    requireCardHolderKey(key);
    // The bank reference is the record number and has to fit in a byte: reference 3 reads record
    // 3. The key type then picks the entry inside that record.
    const uint16_t reference = key.getBankingAccount().getBankReference();
    return SeccosCardDF_NOTEPAD_EF_NP(card_)
        .readRecord(static_cast<unsigned char>(reference))
        .getKeyInfo(key.getKeyType());
}

} // namespace SecurityApi
