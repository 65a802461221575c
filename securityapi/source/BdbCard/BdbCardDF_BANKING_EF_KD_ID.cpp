/*
 * Reads and changes the packed table of customer ids. The small readers fetch the header and entry
 * bytes from the card again on each call, and entryOffset adds up the counts to find where an
 * entry's ids start. Adding and deleting read the whole file, move the ids in memory and write
 * everything back in one update of the same length.
 */
#include "BdbCard/BdbCardDF_BANKING_EF_KD_ID.h"

#include "BdbCard/BdbCard.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardDF_BANKING_EF_KD_ID"};
constexpr uint16_t kFileId = 0xA604;
constexpr unsigned char kVariant1Header = 0x50;
constexpr unsigned char kFill = 0xFF;

// Entry 2 with 3 ids gives 2 * 16 + 3 = 0x23. The count must stay below 16, or it would spill into
// the entry number.
unsigned char entryByte(unsigned char entry, unsigned char count)
{
    return static_cast<unsigned char>(entry * 16 + count);
}

} // namespace

BdbCardDF_BANKING_EF_KD_ID::BdbCardDF_BANKING_EF_KD_ID(BdbCard* card)
    : BdbCardCardBinaryFile(card, kFileId, "EF_KD_ID")
{
}

BdbCardDF_BANKING_EF_KD_ID::~BdbCardDF_BANKING_EF_KD_ID() = default;

unsigned char BdbCardDF_BANKING_EF_KD_ID::getHeader()
{
    if (getBdbCard()->isVariant1()) {
        return kVariant1Header;
    }
    return read(0, 1).at(0);
}

unsigned char BdbCardDF_BANKING_EF_KD_ID::getEntryCount()
{
    return getHeader() >> 4;
}

unsigned char BdbCardDF_BANKING_EF_KD_ID::getCapacity()
{
    return getHeader() & 0x0F;
}

unsigned char BdbCardDF_BANKING_EF_KD_ID::getCustomerIdCount(unsigned char entry)
{
    // An entry the file does not have counts as empty and is no error here; getCustomerId then
    // refuses every index for it.
    if (getBdbCard()->isVariant1() || entry == 0 || entry > getEntryCount()) {
        return 0;
    }
    const unsigned char value = read(entry, 1).at(0);
    if ((value >> 4) != entry) {
        raise<ContentException>(kSource, MessageId::FormatEfKdIdInconsistent);
    }
    return value & 0x0F;
}

void BdbCardDF_BANKING_EF_KD_ID::setCustomerIdCount(unsigned char entry, unsigned char count)
{
    if (getBdbCard()->isVariant1() || entry == 0 || entry > getEntryCount()) {
        return;
    }
    update(entry, ByteArray(entryByte(entry, count)));
}

unsigned char BdbCardDF_BANKING_EF_KD_ID::getTotalCustomerIdCount()
{
    const unsigned char entries = getEntryCount();
    unsigned int total = 0;
    for (unsigned char i = 1; i <= entries; ++i) {
        total += getCustomerIdCount(i);
    }
    // Fits the byte: at most 15 entries of 15 ids make 225.
    return static_cast<unsigned char>(total);
}

uint32_t BdbCardDF_BANKING_EF_KD_ID::entryOffset(unsigned char entry, unsigned char entries)
{
    uint32_t before = 0;
    for (unsigned char i = 1; i < entry; ++i) {
        before += getCustomerIdCount(i);
    }
    // With 5 entries, the first two holding 2 and 1 ids, entry 3 starts at 5 + 1 + 30 * 3 = 96.
    return entries + 1U + kIdLength * before;
}

uint16_t BdbCardDF_BANKING_EF_KD_ID::getFileLen()
{
    if (getBdbCard()->isVariant1()) {
        return 0;
    }
    const CardResponse response = getBdbCard()->sendCommand(
        ByteArray::fromHex("00A4000002A604"), "BdbCardDF_BANKING_EF_KD_ID::getFileLen");
    const ByteArray data = response.getData();
    // High byte first: 0x01 and 0xC8 give 456, the length of a file with 5 entries and room for 15
    // ids.
    return static_cast<uint16_t>(data.at(4) * 256 + data.at(5));
}

ByteArray BdbCardDF_BANKING_EF_KD_ID::readAll()
{
    if (getBdbCard()->isVariant1()) {
        return ByteArray();
    }
    return read(0, getFileLen());
}

ByteArray BdbCardDF_BANKING_EF_KD_ID::getCustomerId(unsigned char entry, unsigned char index)
{
    if (getBdbCard()->isVariant1()) {
        return ByteArray();
    }
    if (index >= getCustomerIdCount(entry)) {
        raise<ParameterException>(kSource, MessageId::NumberCustomerIdTooHigh);
    }
    return read(static_cast<uint16_t>(entryOffset(entry, getEntryCount()) + kIdLength * index),
                kIdLength);
}

void BdbCardDF_BANKING_EF_KD_ID::addCustomerIds(unsigned char entry,
                                                const std::vector<ByteArray>& ids)
{
    if (getBdbCard()->isVariant1() || ids.empty()) {
        return;
    }
    for (const ByteArray& id : ids) {
        if (id.size() > kIdLength) {
            raise<ParameterException>(kSource, MessageId::ValueTooLong);
        }
    }
    ByteArray content = readAll();
    const uint32_t length = content.size();
    // The capacity counts for all entries together. Being a nibble it is at most 15, so a count
    // that passes here also fits its entry byte.
    if (getCapacity() < getTotalCustomerIdCount() + ids.size()) {
        raise<ParameterException>(kSource, MessageId::NoMoreSpaceFurtherCustomerIDs);
    }
    const unsigned char entries = getEntryCount();
    const unsigned char count = getCustomerIdCount(entry);
    // Just behind the entry's last id; the ids of later entries move back. With 5 entries and 2
    // ids in entry 1, a new one goes to 6 + 60 = 66.
    uint32_t position = entryOffset(entry, entries) + kIdLength * count;
    for (const ByteArray& id : ids) {
        ByteArray field(id);
        field.padRight(kIdLength, 0x20);
        content.insert(position, field);
        position += kIdLength;
    }
    // The inserts made the content 30 bytes longer per id; cutting it to the old length drops fill
    // from the end, for which the capacity test left room.
    content = content.subArray(0, length);
    // The entry byte travels in the same update, so that the ids and their
    // count cannot disagree after a failed write.
    if (entry != 0 && entry <= entries) {
        content.at(entry) = entryByte(entry, static_cast<unsigned char>(count + ids.size()));
    }
    update(0, content);
}

void BdbCardDF_BANKING_EF_KD_ID::deleteCustomerIds(unsigned char entry)
{
    if (getBdbCard()->isVariant1()) {
        return;
    }
    ByteArray content = readAll();
    const uint32_t length = content.size();
    const unsigned char entries = getEntryCount();
    const unsigned char count = getCustomerIdCount(entry);
    content.remove(entryOffset(entry, entries), kIdLength * count);
    // The later ids moved forward, so the freed space is filled at the end; a shorter update would
    // leave the old tail on the card.
    content.padRight(length, kFill);
    if (entry != 0 && entry <= entries) {
        content.at(entry) = entryByte(entry, 0);
    }
    update(0, content);
}

} // namespace SecurityApi
