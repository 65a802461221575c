#pragma once

#include "BdbCard/BdbCardCardBinaryFile.h"
#include "BdbCard/BdbCardKeyDescriptor.h"

#include <cstdint>

namespace SecurityApi {

// The key log of DF_BANKING (short EF identifier 11): a header byte (bits
// 0-2 the bank-slot count n, bit 3 the cipher-key buffer locked, bit 7 the
// signing-key buffer locked) and one 8-byte descriptor per key.
//
// Key numbers of slot r: user signing 0x80 + r, user cipher 0x85 + r, bank
// signing 0x90 + r, bank cipher 0x95 + r. From slot 6 on these collide with
// slot 1's keys of the neighbouring kind (0x86 is both slot 6's signing and
// slot 1's cipher key), so only slots 1 to 5 have descriptors; the others
// give SimpleException 248.
class BdbCardDF_BANKING_EF_KEY_LOG : public BdbCardCardBinaryFile {
public:
    // The slots whose keys can be told apart.
    static constexpr int32_t kKeySlots = 5;

    explicit BdbCardDF_BANKING_EF_KEY_LOG(BdbCard* card);
    ~BdbCardDF_BANKING_EF_KEY_LOG() override;

    BdbCardKeyDescriptor readKeyDescriptor(unsigned char keyNumber);
    void writeKeyDescriptor(unsigned char keyNumber, const BdbCardKeyDescriptor& descriptor);
    unsigned char readHeader();
    void writeHeader(unsigned char header);
    void setCipherBufferLocked(bool locked);
    void setSigningBufferLocked(bool locked);
    // Key type 3: the cipher-key buffer, 0: the signing-key buffer;
    // ParameterException 287 for any other.
    bool isBufferLocked(int32_t keyType);
    // Read on first use and kept (a kept 0 is read again).
    int32_t getBankCount();
    // SimpleException 248 for a key number without a descriptor.
    unsigned char getDescriptorOffset(unsigned char keyNumber, int32_t bankCount) const;

private:
    int32_t bankCount_ = 0;
};

} // namespace SecurityApi
