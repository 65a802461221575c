#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// An unsigned 16-bit number together with its two bytes, high byte first,
// as the two-byte fields of the RDH-1 key-file records hold it.
class TwoByteNumber {
public:
    TwoByteNumber(unsigned char high, unsigned char low);
    explicit TwoByteNumber(uint16_t value);

    uint16_t getValue() const { return value_; }
    ByteArray getBytes() const;

private:
    uint16_t value_;
};

} // namespace SecurityApi
