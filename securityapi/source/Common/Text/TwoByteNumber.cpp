/*
 * Converts between a 16-bit number and its two bytes, high byte first: 0x12 and 0x34 make 0x1234,
 * and getBytes returns them in that order whatever the machine's byte order.
 */
#include "Common/Text/TwoByteNumber.h"

namespace SecurityApi {

TwoByteNumber::TwoByteNumber(unsigned char high, unsigned char low)
    : value_(static_cast<uint16_t>(high << 8 | low))
{
}

TwoByteNumber::TwoByteNumber(uint16_t value) : value_(value) {}

ByteArray TwoByteNumber::getBytes() const
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value_ >> 8),
                                    static_cast<unsigned char>(value_ & 0xFF)};
    return ByteArray(bytes, 2);
}

} // namespace SecurityApi
