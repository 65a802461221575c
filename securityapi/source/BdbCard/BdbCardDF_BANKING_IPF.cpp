/*
 * Looks up public-key records on the card by key number and stores bank keys there. For a lookup,
 * a variant-3 card is asked for the record directly, while the others have their file read record
 * by record until the number matches. Storing works out the position from the key number instead
 * of searching, so it does not depend on what the slot held before. The records start at byte 1
 * and have equal length.
 */
#include "BdbCard/BdbCardDF_BANKING_IPF.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "CardCommon/CardBankKeyIdentifier.h"
#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/CardHolderKeyIdentifier.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Values/KeyTypes.h"

#include <algorithm>
#include <cstdio>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardDF_BANKING_IPF"};
constexpr uint16_t kFileId = 0xB300;
constexpr uint32_t kRecord = BdbCardDF_BANKING_IPFRecord::kLength;
constexpr unsigned char kFirstBankSigningKey = 0x91;
constexpr unsigned char kFirstBankCipherKey = 0x96;
constexpr unsigned char kUsageSigning = 0x08;
constexpr unsigned char kUsageCipher = 0x02;

std::string twoHexDigits(unsigned char value)
{
    // Room for two digits and the closing zero; 0x09 gives 09.
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

} // namespace

BdbCardDF_BANKING_IPF::BdbCardDF_BANKING_IPF(BdbCard* card)
    : BdbCardCardBinaryFile(card, kFileId, "DF_BANKING_IPF")
{
}

BdbCardDF_BANKING_IPF::~BdbCardDF_BANKING_IPF() = default;

BdbCardDF_BANKING_IPFRecord BdbCardDF_BANKING_IPF::getIPFRecord(unsigned char keyNumber)
{
    BdbCard* card = getBdbCard();
    if (card->isVariant3()) {
        const CardResponse response =
            card->sendCommand(CardBaseFunctions::bankingFileCommandApdu(keyNumber),
                              "BdbCardDF_BANKING_IPF::getIPFRecord");
        if (response.getStatusWord() != StatusWords::kOk) {
            throw CardCommandException(
                formatMessageWithStatusText(MessageId::ReadingPublicKeyFailed,
                                            response.getStatusWord()),
                response, __LINE__, kSource.text());
        }
        return BdbCardDF_BANKING_IPFRecord(response.getData());
    }
    const int32_t bankCount = card->getMaxBankCount();
    // The search uses the mapped number, while the error below names the one the caller passed.
    const unsigned char wanted = card->mapVariant1CipherKey(keyNumber);
    // With 5 banks this makes 17 records on variant 1 and 22 on the other cards that get here.
    const int32_t records = card->isVariant1() ? 3 * bankCount + 2 : 4 * bankCount + 2;
    for (int32_t i = 0; i < records; ++i) {
        const auto offset = static_cast<uint16_t>(1 + kRecord * static_cast<uint32_t>(i));
        BdbCardDF_BANKING_IPFRecord record(read(offset, kRecord));
        if (record.getKeyNumber() == wanted) {
            return record;
        }
    }
    raise<ParameterException>(kSource, MessageId::KeyCannotFoundKid, twoHexDigits(keyNumber));
}

BdbCardDF_BANKING_IPFRecord
BdbCardDF_BANKING_IPF::getIPFRecord(const HeapObjectPtr<KeyIdentifier>& key)
{
    return getIPFRecord(BdbCardKeyManager::keyNumberOf(*key));
}

uint16_t BdbCardDF_BANKING_IPF::getBankKeyOffset(unsigned char keyNumber)
{
    BdbCard* card = getBdbCard();
    const int32_t bankCount = card->getMaxBankCount();
    // Slots 6 and 7 of the bank signing keys would be slot 1 and 2's cipher
    // keys: as in the key log, only slots 1 to 5 are told apart.
    const int32_t slots = std::min(bankCount, BdbCardDF_BANKING_EF_KEY_LOG::kKeySlots);
    // Skips the records before the first bank signing key: with 5 banks, 7 on variant 1 and 12
    // otherwise. The bank cipher keys begin bankCount records later, so key 0x97 on a 5-bank
    // variant-2 card is record 12 + 5 + 1 = 18, counted from 0.
    const uint32_t base1 =
        1 + kRecord * static_cast<uint32_t>(card->isVariant1() ? bankCount + 2 : 2 * bankCount + 2);
    // Uses the full bank count, not the limited slots, because the file has a record for every
    // signing slot of the card.
    const uint32_t base2 = base1 + kRecord * static_cast<uint32_t>(bankCount);
    if (keyNumber >= kFirstBankSigningKey && keyNumber < kFirstBankSigningKey + slots) {
        return static_cast<uint16_t>(base1 + kRecord * (keyNumber - kFirstBankSigningKey));
    }
    if (keyNumber >= kFirstBankCipherKey && keyNumber < kFirstBankCipherKey + slots) {
        return static_cast<uint16_t>(base2 + kRecord * (keyNumber - kFirstBankCipherKey));
    }
    raise<SimpleException>(kSource, MessageId::ErrorAssigningKeyIdentifier);
}

void BdbCardDF_BANKING_IPF::storeBankKey(const HeapObjectPtr<KeyIdentifier>& key,
                                         const PublicKeyRSA& publicKey)
{
    unsigned char usage = 0;
    switch (key->getKeyType()) {
    case KeyType::BankSignature:
        usage = kUsageSigning;
        break;
    case KeyType::BankEncryption:
        usage = kUsageCipher;
        break;
    default:
        raise<ParameterException>(kSource, MessageId::KeyCannotAdded);
    }
    const unsigned char keyNumber = BdbCardKeyManager::getKeyNumber(key);
    // Worked out before anything is written, so a key number without a place throws and leaves the
    // file untouched.
    const uint16_t offset = getBankKeyOffset(keyNumber);
    ByteArray modulus = publicKey.getModulus();
    // The record is marked least significant byte first, so the modulus is turned round to match.
    modulus.reverse();
    const ByteArray record =
        BdbCardDF_BANKING_IPFRecord(keyNumber, BdbCardDF_BANKING_IPFRecord::kLeastSignificantFirst,
                                    usage, modulus)
            .toByteArray();
    // The write goes to the banking application, so it is selected right before.
    getBdbCard()->selectDF_BANKING();
    update(offset, record);
}

} // namespace SecurityApi
