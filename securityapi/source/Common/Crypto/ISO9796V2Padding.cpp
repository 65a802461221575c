/*
 * Fills a zeroed block from its end backwards: trailer, hash, random bytes, marker, then the
 * header bits.
 */
#include "Common/Crypto/ISO9796V2Padding.h"

#include "Common/Crypto/RandomGenerator.h"
#include "Common/Exceptions/PaddingException.h"
#include "Common/Exceptions/Raise.h"

#include <cstring>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/ISO9796V2Padding"};
} // namespace

ISO9796V2Padding::ISO9796V2Padding(int32_t keyLength) : keyLength_(keyLength) {}

ISO9796V2Padding::~ISO9796V2Padding() = default;

ByteArray ISO9796V2Padding::pad(const ByteArray& hash) const
{
    const int64_t k = keyLength_;
    const int64_t z = hash.size();
    // The longest hash accepted is k - 10 bytes, which puts the marker at index 0; one byte more
    // would put it at -1.
    if (8 * z > 8 * k - 76) {
        raise<PaddingException>(kSource, MessageId::DigestTooLong);
    }
    ByteArray block(static_cast<uint32_t>(k), 0);
    unsigned char* b = block.get();
    b[k - 1] = 0xBC;
    if (z > 0) {
        std::memcpy(b + (k - 1 - z), hash.get(), static_cast<size_t>(z));
    }
    const ByteArray random = RandomGenerator::getRandomBytes(8, ByteArray());
    std::memcpy(b + (k - 9 - z), random.get(), 8);
    // OR rather than assignment lets marker and header share byte 0 for the longest hash, giving
    // 0x61.
    b[k - 10 - z] |= 0x01;
    b[0] |= 0x60;
    return block;
}

} // namespace SecurityApi
