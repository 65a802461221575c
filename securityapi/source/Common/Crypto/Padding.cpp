/*
 * Adds and removes two paddings for 8-byte blocks, both of which store the number of added bytes
 * in the last byte. The add methods always append at least one byte, so the matching remove method
 * finds its count there even when the data already filled its last block.
 */
#include "Common/Crypto/Padding.h"

#include "Common/Exceptions/PaddingException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/Padding"};
}

ByteArray Padding::addFFPadding(const ByteArray& data)
{
    const uint32_t length = data.size();
    // 5 bytes get p = 11 (ten FF, then 0B) and become 16; 8 bytes get p = 8 and become 16; 10
    // bytes get p = 6.
    const uint32_t p = length > 7 ? 8 - length % 8 : 16 - length;
    ByteArray result(data);
    result.padRight(length + p, 0xFF);
    result.at(length + p - 1) = static_cast<unsigned char>(p);
    return result;
}

ByteArray Padding::removeFFPadding(const ByteArray& data)
{
    const uint32_t length = data.size();
    const uint32_t p = data.at(length - 1); // empty data fails with the position error
    if (p > 16) {
        raise<PaddingException>(kSource, MessageId::LengthBytePadding16);
    }
    // Checks the filler only; the last byte is the count and is left out.
    for (uint32_t i = length >= p ? length - p : 0; i + 1 < length; ++i) {
        if (data.at(i) != 0xFF) {
            raise<PaddingException>(kSource, MessageId::FillerByteNot0xFF);
        }
    }
    return data.subArray(0, length - p); // a length byte beyond the data fails here
}

ByteArray Padding::addBlockPadding(const ByteArray& data)
{
    const uint32_t p = 8 - data.size() % 8;
    ByteArray result(data);
    result.padRight(data.size() + p, static_cast<unsigned char>(p));
    return result;
}

ByteArray Padding::removeBlockPadding(const ByteArray& data)
{
    const uint32_t length = data.size();
    const uint32_t p = data.at(length - 1);
    // The test against length keeps the subtraction below from wrapping round.
    if (p < 1 || p > 8 || p > length) {
        raise<PaddingException>(kSource,
                                MessageId::RevocationMessagePaddingNotPossibleDecryptionMay);
    }
    return data.subArray(0, length - p);
}

} // namespace SecurityApi
