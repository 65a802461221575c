#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// ISO/IEC 9796-2 message representative: 0x60, zero bytes, 0x01, eight
// random bytes, the hash, trailer 0xBC.
class ISO9796V2Padding {
public:
    explicit ISO9796V2Padding(int32_t keyLength);
    virtual ~ISO9796V2Padding();

    // The block of keyLength bytes; PaddingException 154 when the hash is
    // longer than keyLength - 10 bytes.
    ByteArray pad(const ByteArray& hash) const;

private:
    int32_t keyLength_;
};

} // namespace SecurityApi
