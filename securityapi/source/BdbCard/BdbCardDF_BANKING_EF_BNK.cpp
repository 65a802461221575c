/*
 * Keeps the bank records of the card in memory and converts them between a fixed byte layout and
 * separate fields. Getters and setters go through loaded, which checks the record number and reads
 * the record from the card on first use. Setters change the kept copy alone; writeRecord turns the
 * whole copy back into bytes and sends it. The loaded flag ties this together: it tells whether
 * the kept copy may be used or the next access has to read the card.
 */
#include "BdbCard/BdbCardDF_BANKING_EF_BNK.h"

#include "BdbCard/BdbCard.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardDF_BANKING_EF_BNK"};
constexpr unsigned char kShortId = 0x12;
constexpr unsigned char kRecordLength = 154;
// The variant-1 record ends with the add-on, whose last byte is 93; two more 30-byte fields bring
// the others to 154.
constexpr unsigned char kVariant1RecordLength = 94;
constexpr unsigned char kFill = 0xFF;

// The fields by their first and last byte.
struct Field {
    uint32_t first;
    uint32_t last;
    // Both ends are inclusive, hence the + 1: the bank code from 3 to 32 has 30 bytes.
    uint32_t length() const { return last - first + 1; }
};
constexpr Field kCountryCode{0, 2};
constexpr Field kBankCode{3, 32};
constexpr Field kUserId{33, 62};
constexpr uint32_t kCommunicationService = 63;
constexpr Field kCommunicationAddress{64, 91};
constexpr Field kAddOn{92, 93};
constexpr Field kBankKeyName{94, 123};
constexpr Field kCustSysId{124, 153};

ByteArray fill(const Field& field)
{
    return ByteArray(field.length(), kFill);
}

ByteArray cut(const ByteArray& bytes, const Field& field)
{
    return bytes.subArray(field.first, field.length());
}

} // namespace

BdbCardDF_BANKING_EF_BNK::BdbCardDF_BANKING_EF_BNK(BdbCard* card)
    : BdbCardCardRecordFile(card, kShortId, "DF_BANKING_EF_BNK", kRecordLength)
{
    // Record numbers start at 1 while records_ is indexed from 0, so record 7 is the last array
    // element.
    for (uint16_t i = 1; i <= kMaxRecords; ++i) {
        resetCached(i);
    }
}

BdbCardDF_BANKING_EF_BNK::~BdbCardDF_BANKING_EF_BNK() = default;

void BdbCardDF_BANKING_EF_BNK::checkRecord(uint16_t record)
{
    // In this order a number outside the array is refused before the card is asked for its slot
    // count. On a card with 5 slots, record 6 passes the second test and fails the third.
    if (record == 0 || record > kMaxRecords ||
        record > static_cast<uint16_t>(getBdbCard()->getMaxBankCount())) {
        raise<ParameterException>(kSource, MessageId::InvalidRecordNumber);
    }
}

void BdbCardDF_BANKING_EF_BNK::resetCached(uint16_t record)
{
    Record& cached = records_[record - 1U];
    cached.countryCode = fill(kCountryCode);
    cached.bankCode = fill(kBankCode);
    cached.userId = fill(kUserId);
    cached.communicationService = kFill;
    cached.communicationAddress = fill(kCommunicationAddress);
    cached.addOn = fill(kAddOn);
    // On a variant-1 card these two fields are not filled, as its record has no bytes for them.
    if (getBdbCard()->isVariant2Or3()) {
        cached.bankKeyName = fill(kBankKeyName);
        cached.custSysId = fill(kCustSysId);
    }
    cached.loaded = false;
}

void BdbCardDF_BANKING_EF_BNK::resetRecord(uint16_t record)
{
    // Only the kept copy is dropped; nothing is written, and the next access reads the card again.
    checkRecord(record);
    resetCached(record);
}

void BdbCardDF_BANKING_EF_BNK::useVariantLength()
{
    // The base class was given 154 bytes at construction, so this has to run before a read or
    // write for variant 1 to use 94.
    if (getBdbCard()->isVariant1()) {
        setRecordLength(kVariant1RecordLength);
    }
}

void BdbCardDF_BANKING_EF_BNK::readRecord(uint16_t record)
{
    checkRecord(record);
    useVariantLength();
    const ByteArray bytes = read(static_cast<unsigned char>(record));
    // Filled apart and kept only at the end, so that an exception on the way leaves the earlier
    // copy as it was. A successful read replaces setter changes that were not written.
    Record fresh;
    fresh.countryCode = cut(bytes, kCountryCode);
    fresh.bankCode = cut(bytes, kBankCode);
    fresh.userId = cut(bytes, kUserId);
    fresh.communicationService = bytes.at(kCommunicationService);
    fresh.communicationAddress = cut(bytes, kCommunicationAddress);
    fresh.addOn = cut(bytes, kAddOn);
    if (getBdbCard()->isVariant2Or3()) {
        fresh.bankKeyName = cut(bytes, kBankKeyName);
        fresh.custSysId = cut(bytes, kCustSysId);
    }
    fresh.loaded = true;
    records_[record - 1U] = fresh;
}

void BdbCardDF_BANKING_EF_BNK::ensureLoaded(uint16_t record)
{
    checkRecord(record);
    if (!records_[record - 1U].loaded) {
        readRecord(record);
    }
}

BdbCardDF_BANKING_EF_BNK::Record& BdbCardDF_BANKING_EF_BNK::loaded(uint16_t record)
{
    ensureLoaded(record);
    return records_[record - 1U];
}

// A value of 8 bytes for the bank code (3 to 32) gets 22 blanks; one of 31 bytes is refused, not
// cut.
ByteArray BdbCardDF_BANKING_EF_BNK::fitField(const ByteArray& value, uint32_t first, uint32_t last)
{
    const uint32_t width = last - first + 1;
    if (value.size() > width) {
        raise<ParameterException>(kSource, MessageId::ValueTooLong);
    }
    ByteArray field(value);
    field.padRight(width, 0x20);
    return field;
}

ByteArray BdbCardDF_BANKING_EF_BNK::getCountryCode(uint16_t record)
{
    return loaded(record).countryCode;
}

ByteArray BdbCardDF_BANKING_EF_BNK::getBankCode(uint16_t record)
{
    return loaded(record).bankCode;
}

ByteArray BdbCardDF_BANKING_EF_BNK::getUserId(uint16_t record)
{
    return loaded(record).userId;
}

unsigned char BdbCardDF_BANKING_EF_BNK::getCommunicationService(uint16_t record)
{
    return loaded(record).communicationService;
}

ByteArray BdbCardDF_BANKING_EF_BNK::getCommunicationAddress(uint16_t record)
{
    return loaded(record).communicationAddress;
}

ByteArray BdbCardDF_BANKING_EF_BNK::getCommunicationAddressAddOn(uint16_t record)
{
    return loaded(record).addOn;
}

ByteArray BdbCardDF_BANKING_EF_BNK::getBankKeyName(uint16_t record)
{
    return loaded(record).bankKeyName;
}

ByteArray BdbCardDF_BANKING_EF_BNK::getCustSysId(uint16_t record)
{
    return loaded(record).custSysId;
}

void BdbCardDF_BANKING_EF_BNK::setCountryCode(uint16_t record, const ByteArray& value)
{
    // Loading comes first although the field is overwritten: writeRecord sends the whole record,
    // so the other fields must hold what the card has. If fitField throws, the kept field stays
    // unchanged.
    Record& cached = loaded(record);
    cached.countryCode = fitField(value, kCountryCode.first, kCountryCode.last);
}

void BdbCardDF_BANKING_EF_BNK::setBankCode(uint16_t record, const ByteArray& value)
{
    Record& cached = loaded(record);
    cached.bankCode = fitField(value, kBankCode.first, kBankCode.last);
}

void BdbCardDF_BANKING_EF_BNK::setUserId(uint16_t record, const ByteArray& value)
{
    Record& cached = loaded(record);
    cached.userId = fitField(value, kUserId.first, kUserId.last);
}

void BdbCardDF_BANKING_EF_BNK::setCommunicationService(uint16_t record, unsigned char value)
{
    loaded(record).communicationService = value;
}

void BdbCardDF_BANKING_EF_BNK::setCommunicationAddress(uint16_t record, const ByteArray& value)
{
    Record& cached = loaded(record);
    cached.communicationAddress =
        fitField(value, kCommunicationAddress.first, kCommunicationAddress.last);
}

void BdbCardDF_BANKING_EF_BNK::setCommunicationAddressAddOn(uint16_t record, const ByteArray& value)
{
    Record& cached = loaded(record);
    cached.addOn = fitField(value, kAddOn.first, kAddOn.last);
}

void BdbCardDF_BANKING_EF_BNK::setBankKeyName(uint16_t record, const ByteArray& value)
{
    Record& cached = loaded(record);
    cached.bankKeyName = fitField(value, kBankKeyName.first, kBankKeyName.last);
}

void BdbCardDF_BANKING_EF_BNK::setCustSysId(uint16_t record, const ByteArray& value)
{
    Record& cached = loaded(record);
    cached.custSysId = fitField(value, kCustSysId.first, kCustSysId.last);
}

BdbCardDF_BANKING_EF_BNK::Entry BdbCardDF_BANKING_EF_BNK::fitEntry(const Entry& values)
{
    Entry fitted;
    fitted.countryCode = fitField(values.countryCode, kCountryCode.first, kCountryCode.last);
    fitted.bankCode = fitField(values.bankCode, kBankCode.first, kBankCode.last);
    fitted.userId = fitField(values.userId, kUserId.first, kUserId.last);
    fitted.communicationService = values.communicationService;
    fitted.communicationAddress = fitField(values.communicationAddress, kCommunicationAddress.first,
                                           kCommunicationAddress.last);
    fitted.addOn = fitField(values.addOn, kAddOn.first, kAddOn.last);
    fitted.custSysId = fitField(values.custSysId, kCustSysId.first, kCustSysId.last);
    return fitted;
}

void BdbCardDF_BANKING_EF_BNK::setEntry(uint16_t record, const Entry& fitted)
{
    // The cast limits the assignment to the Entry part, so the bank key name and the loaded flag
    // stay as they are.
    static_cast<Entry&>(loaded(record)) = fitted;
}

ByteArray BdbCardDF_BANKING_EF_BNK::serializeRecord(uint16_t record)
{
    // The append order is the card layout: 3 + 30 + 30 + 1 + 28 + 2 gives 94 bytes, and the two
    // further fields make it 154.
    const Record& cached = loaded(record);
    ByteArray bytes(cached.countryCode);
    bytes.append(cached.bankCode);
    bytes.append(cached.userId);
    bytes.append(cached.communicationService);
    bytes.append(cached.communicationAddress);
    bytes.append(cached.addOn);
    if (getBdbCard()->isVariant2Or3()) {
        bytes.append(cached.bankKeyName);
        bytes.append(cached.custSysId);
    }
    return bytes;
}

void BdbCardDF_BANKING_EF_BNK::writeRecord(uint16_t record)
{
    useVariantLength();
    // Done outside the try block: this checks the record number, so the handler can index records_
    // with it.
    const ByteArray bytes = serializeRecord(record);
    try {
        update(static_cast<unsigned char>(record), bytes);
    } catch (...) {
        records_[record - 1U].loaded = false;
        throw;
    }
}

void BdbCardDF_BANKING_EF_BNK::deleteRecord(uint16_t record)
{
    checkRecord(record);
    resetCached(record);
    // Marks the 0xFF copy as loaded. Without this, writeRecord would find the record unloaded,
    // read the old content from the card and write that back.
    records_[record - 1U].loaded = true;
    writeRecord(record);
}

} // namespace SecurityApi
