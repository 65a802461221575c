#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// ISO/IEC 9796-1 message representative of a hash for a signature of
// k - 1 bits, k being the key length in bits.
class ISO9796V1Padding {
public:
    explicit ISO9796V1Padding(int32_t keyBits);
    virtual ~ISO9796V1Padding();

    // The representative, floor((k - 1) / 8) + 1 bytes, most significant
    // first. PaddingException 227 when the hash is longer than half of that;
    // an empty hash has no representative and raises 227 as well.
    ByteArray pad(const ByteArray& hash) const;

    // The shadow permutation of ISO/IEC 9796-1 on one nibble.
    static unsigned char shadow(unsigned char nibble) noexcept;

private:
    int32_t keyBits_;
    int32_t keyBytes_;
};

} // namespace SecurityApi
