#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// PKCS#1 v1.5 block type 1 (EMSA-PKCS1-v1_5): 00 01, FF bytes, 00, data.
class PKCS1Type1Padding {
public:
    virtual ~PKCS1Type1Padding();

    // The block of keyLength bytes around the data (normally a DigestInfo
    // prefix and a hash). PaddingException 367 when the data is longer than
    // keyLength - 11 bytes.
    ByteArray pad(int32_t keyLength, const ByteArray& data) const;
};

} // namespace SecurityApi
