#pragma once

#include "BdbCard/BdbCardCardRecordFile.h"
#include "Common/Values/ByteArray.h"

#include <array>
#include <cstdint>

namespace SecurityApi {

// The bank entries of DF_BANKING (short EF identifier 12), one record per
// bank slot: country code, bank code, user id, communication service,
// address and add-on, and on variant-2 and -3 cards the bank key's name and
// the customer system id (154 bytes; 94 on variant 1). Records are read once
// and kept; the setters change the kept record, writeRecord puts it on the
// card. A card has up to 7 slots, and every slot it reports is kept.
class BdbCardDF_BANKING_EF_BNK : public BdbCardCardRecordFile {
public:
    static constexpr uint16_t kMaxRecords = 7;

    // The fields a bank access gives its record.
    struct Entry {
        ByteArray countryCode;
        ByteArray bankCode;
        ByteArray userId;
        unsigned char communicationService = 0xFF;
        ByteArray communicationAddress;
        ByteArray addOn;
        ByteArray custSysId;
    };

    explicit BdbCardDF_BANKING_EF_BNK(BdbCard* card);
    ~BdbCardDF_BANKING_EF_BNK() override;

    ByteArray getCountryCode(uint16_t record);
    ByteArray getBankCode(uint16_t record);
    ByteArray getUserId(uint16_t record);
    unsigned char getCommunicationService(uint16_t record);
    ByteArray getCommunicationAddress(uint16_t record);
    ByteArray getCommunicationAddressAddOn(uint16_t record);
    ByteArray getBankKeyName(uint16_t record);
    ByteArray getCustSysId(uint16_t record);
    // ParameterException 531 for a value longer than its field; shorter
    // values are filled up with blanks.
    void setCountryCode(uint16_t record, const ByteArray& value);
    void setBankCode(uint16_t record, const ByteArray& value);
    void setUserId(uint16_t record, const ByteArray& value);
    void setCommunicationService(uint16_t record, unsigned char value);
    void setCommunicationAddress(uint16_t record, const ByteArray& value);
    void setCommunicationAddressAddOn(uint16_t record, const ByteArray& value);
    void setBankKeyName(uint16_t record, const ByteArray& value);
    void setCustSysId(uint16_t record, const ByteArray& value);
    // Every field fitted to its width; ParameterException 531 for the first
    // value longer than its field, before anything is kept.
    static Entry fitEntry(const Entry& values);
    // Keeps the fields of a fitted entry in the record (not written).
    void setEntry(uint16_t record, const Entry& fitted);

    // ParameterException 387 for record 0 and records above the slot count.
    void ensureLoaded(uint16_t record);
    void readRecord(uint16_t record);
    // A record the card refused is dropped from the cache, so that the next
    // access reads what the card holds.
    void writeRecord(uint16_t record);
    // Writes a record of 0xFF bytes.
    void deleteRecord(uint16_t record);
    void resetRecord(uint16_t record);
    ByteArray serializeRecord(uint16_t record);
    static ByteArray fitField(const ByteArray& value, uint32_t first, uint32_t last);

private:
    struct Record : Entry {
        ByteArray bankKeyName;
        bool loaded = false;
    };

    void checkRecord(uint16_t record);
    void resetCached(uint16_t record);
    Record& loaded(uint16_t record);
    void useVariantLength();

    std::array<Record, kMaxRecords> records_;
};

} // namespace SecurityApi
