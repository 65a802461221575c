/*
 * Finds, reads and writes key descriptors in the key log, and handles the lock bits and the bank
 * count in its header byte. Descriptor access selects the banking application, asks the card for
 * its slot count and has getDescriptorOffset turn the key number into a position. The lock setters
 * read the header, change one bit and write the byte back, so the other bits survive.
 */
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"

#include "BdbCard/BdbCard.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Values/KeyTypes.h"

#include <algorithm>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardDF_BANKING_EF_KEY_LOG"};
constexpr unsigned char kShortId = 0x11;
constexpr unsigned char kCipherLocked = 0x08;
constexpr unsigned char kSigningLocked = 0x80;
constexpr unsigned char kBankCountBits = 0x07;

bool inSlots(unsigned char keyNumber, unsigned char first, int32_t slots)
{
    // With first 0x81 and 3 slots, the numbers 0x81 to 0x83 are accepted.
    return keyNumber >= first && keyNumber < first + slots;
}

} // namespace

BdbCardDF_BANKING_EF_KEY_LOG::BdbCardDF_BANKING_EF_KEY_LOG(BdbCard* card)
    : BdbCardCardBinaryFile(card, kShortId, "EF_KEY_LOG")
{
}

BdbCardDF_BANKING_EF_KEY_LOG::~BdbCardDF_BANKING_EF_KEY_LOG() = default;

unsigned char BdbCardDF_BANKING_EF_KEY_LOG::getDescriptorOffset(unsigned char keyNumber,
                                                                int32_t bankCount) const
{
    // At most 5 slots keep the four key ranges apart, so the order of the slot tests below does
    // not matter.
    const int32_t slots = std::min(bankCount, kKeySlots);
    int32_t offset = -1;
    if (getBdbCard()->isVariant2Or3()) {
        // Each slot takes 32 bytes, four descriptors of 8, behind the header byte. Key 0x92 is
        // slot 2's bank signing key: 32 * 1 + 25 = 57.
        if (inSlots(keyNumber, 0x86, slots)) {
            offset = 32 * (keyNumber - 0x86) + 1;
        } else if (inSlots(keyNumber, 0x81, slots)) {
            offset = 32 * (keyNumber - 0x81) + 9;
        } else if (inSlots(keyNumber, 0x96, slots)) {
            offset = 32 * (keyNumber - 0x96) + 17;
        } else if (inSlots(keyNumber, 0x91, slots)) {
            offset = 32 * (keyNumber - 0x91) + 25;
        } else if (keyNumber == BdbCard::kCipherKeyBuffer) {
            // The buffers follow all slots of the card, so this uses the full bank count: with 7
            // slots they are at 225 and 233, which still fit the returned byte.
            offset = 32 * bankCount + 1;
        } else if (keyNumber == BdbCard::kSigningKeyBuffer) {
            offset = 32 * bankCount + 9;
        }
    } else {
        if (inSlots(keyNumber, 0x86, slots)) {
            // All user cipher keys share one descriptor here, so a slot adds just 24 bytes: slot
            // 2's signing key is at 24 + 9 = 33.
            offset = 1;
        } else if (inSlots(keyNumber, 0x81, slots)) {
            offset = 24 * (keyNumber - 0x81) + 9;
        } else if (inSlots(keyNumber, 0x96, slots)) {
            offset = 24 * (keyNumber - 0x96) + 17;
        } else if (inSlots(keyNumber, 0x91, slots)) {
            offset = 24 * (keyNumber - 0x91) + 25;
        }
    }
    if (offset < 0) {
        raise<SimpleException>(kSource, MessageId::ErrorAssigningKeyIdentifier);
    }
    return static_cast<unsigned char>(offset);
}

BdbCardKeyDescriptor BdbCardDF_BANKING_EF_KEY_LOG::readKeyDescriptor(unsigned char keyNumber)
{
    getBdbCard()->selectDF_BANKING();
    const int32_t bankCount = getBdbCard()->getMaxBankCount();
    return BdbCardKeyDescriptor(
        read(getDescriptorOffset(keyNumber, bankCount), BdbCardKeyDescriptor::kLength));
}

void BdbCardDF_BANKING_EF_KEY_LOG::writeKeyDescriptor(unsigned char keyNumber,
                                                      const BdbCardKeyDescriptor& descriptor)
{
    getBdbCard()->selectDF_BANKING();
    const int32_t bankCount = getBdbCard()->getMaxBankCount();
    update(getDescriptorOffset(keyNumber, bankCount), descriptor.toByteArray());
}

unsigned char BdbCardDF_BANKING_EF_KEY_LOG::readHeader()
{
    return read(0, 1).at(0);
}

void BdbCardDF_BANKING_EF_KEY_LOG::writeHeader(unsigned char header)
{
    update(0, ByteArray(header));
}

void BdbCardDF_BANKING_EF_KEY_LOG::setCipherBufferLocked(bool locked)
{
    const unsigned char header = readHeader();
    writeHeader(locked ? static_cast<unsigned char>(header | kCipherLocked)
                       : static_cast<unsigned char>(header & ~kCipherLocked));
}

void BdbCardDF_BANKING_EF_KEY_LOG::setSigningBufferLocked(bool locked)
{
    const unsigned char header = readHeader();
    // Header 0x05 becomes 0x85 when locked; the mask keeps the seven lower bits.
    writeHeader(static_cast<unsigned char>((locked ? kSigningLocked : 0) | (header & 0x7F)));
}

bool BdbCardDF_BANKING_EF_KEY_LOG::isBufferLocked(int32_t keyType)
{
    if (keyType == KeyType::UserDecryption) {
        return (readHeader() & kCipherLocked) != 0;
    }
    if (keyType == KeyType::UserSigning) {
        return (readHeader() & kSigningLocked) != 0;
    }
    raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
}

int32_t BdbCardDF_BANKING_EF_KEY_LOG::getBankCount()
{
    // 0 stands for not read yet. The mask leaves 0 to 7, so header 0x8D gives 5 whatever the lock
    // bits say.
    if (bankCount_ == 0) {
        bankCount_ = readHeader() & kBankCountBits;
    }
    return bankCount_;
}

} // namespace SecurityApi
