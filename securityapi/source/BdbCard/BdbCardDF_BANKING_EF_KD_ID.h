#pragma once

#include "BdbCard/BdbCardCardBinaryFile.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <vector>

namespace SecurityApi {

// The customer ids of variant-2 and -3 cards (FID A604). Byte 0: the number
// of entries N (high nibble) and the capacity of the file in ids (low
// nibble); bytes 1..N: entry i in the high nibble, its id count in the low
// one; then the ids, 30 bytes each, entry by entry; 0xFF fills the rest.
// A variant-1 card has no such file: every operation answers without the
// card (5 entries, no capacity, nothing written).
class BdbCardDF_BANKING_EF_KD_ID : public BdbCardCardBinaryFile {
public:
    static constexpr uint32_t kIdLength = 30;

    explicit BdbCardDF_BANKING_EF_KD_ID(BdbCard* card);
    ~BdbCardDF_BANKING_EF_KD_ID() override;

    unsigned char getHeader();
    unsigned char getEntryCount();
    unsigned char getCapacity();
    // ContentException 168 for an entry byte naming another entry.
    unsigned char getCustomerIdCount(unsigned char entry);
    void setCustomerIdCount(unsigned char entry, unsigned char count);
    unsigned char getTotalCustomerIdCount();
    // Appends the ids to the entry and sets its count in one update.
    // ParameterException 531 for an id over 30 bytes and 133 when the
    // capacity does not take them, both before anything is written.
    void addCustomerIds(unsigned char entry, const std::vector<ByteArray>& ids);
    // ParameterException 131 for an index not below the entry's count.
    ByteArray getCustomerId(unsigned char entry, unsigned char index);
    // Removes the entry's ids and sets its count to 0 in one update.
    void deleteCustomerIds(unsigned char entry);
    uint16_t getFileLen();
    ByteArray readAll();

private:
    // Where the ids of the entry begin.
    uint32_t entryOffset(unsigned char entry, unsigned char entries);
};

} // namespace SecurityApi
