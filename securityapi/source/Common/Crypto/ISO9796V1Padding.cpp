/*
 * Stretches a short hash to the length of the key by repeating its bytes and pairing each one with
 * a byte of shadow nibbles. The value is built least significant byte first, then gets its length
 * marker, top bit and final nibble. Only the last step turns it into the big-endian order that
 * callers receive.
 */
#include "Common/Crypto/ISO9796V1Padding.h"

#include "Common/Exceptions/PaddingException.h"
#include "Common/Exceptions/Raise.h"

#include <algorithm>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/ISO9796V1Padding"};
}

ISO9796V1Padding::ISO9796V1Padding(int32_t keyBits)
    : keyBits_(keyBits), keyBytes_((keyBits - 1) / 8 + 1)
{
}

ISO9796V1Padding::~ISO9796V1Padding() = default;

unsigned char ISO9796V1Padding::shadow(unsigned char nibble) noexcept
{
    static constexpr unsigned char kShadow[16] = {0xE, 0x3, 0x5, 0x8, 0x9, 0x4, 0x2, 0xF,
                                                  0x0, 0xD, 0xB, 0x6, 0x7, 0xA, 0xC, 0x1};
    return kShadow[nibble & 0x0F];
}

ByteArray ISO9796V1Padding::pad(const ByteArray& hash) const
{
    const int32_t k = keyBits_;
    const int32_t kb = keyBytes_;
    const int32_t z = static_cast<int32_t>(hash.size());
    // An empty hash would make i % z divide by zero, and the upper limit keeps the marker index 2
    // * z - 1 inside T: 1024 bits give kb = 128, so at most 64 hash bytes.
    if (z == 0 || k < 2 || z > kb / 2) {
        raise<PaddingException>(kSource, MessageId::HashValueLongerThanHalfKeyLength);
    }
    // Work least significant byte first: M[0] is the last hash byte.
    ByteArray m(hash);
    m.reverse();
    const unsigned char* M = m.get();
    ByteArray representative(static_cast<uint32_t>(kb), 0);
    unsigned char* T = representative.get();
    for (int32_t i = 0; i < kb / 2; ++i) {
        T[2 * i] = M[i % z];
    }
    if (kb % 2 == 1) {
        T[kb - 1] = M[(kb / 2) % z];
    }
    for (int32_t j = 0; j < kb / 2; ++j) {
        const unsigned char byte = M[j % z];
        T[2 * j + 1] = static_cast<unsigned char>(shadow(byte >> 4) << 4 | shadow(byte & 0x0F));
    }
    T[2 * z - 1] ^= 0x01; // the message-length marker
    // For k = 1024, r is 7: the mask 0x7F clears bit 7 of the top byte and the next step sets bit
    // 6. For k = 1025, r is 0: the top byte becomes zero and the bit lands in bit 7 of the byte
    // below.
    const int32_t r = (k - 1) % 8;
    T[kb - 1] &= static_cast<unsigned char>((1u << r) - 1);
    T[(k - 2) / 8] |= static_cast<unsigned char>(1u << ((k - 2) % 8));
    // The low nibble moves up to make room for the 6, so 0xA7 becomes 0x76.
    T[0] = static_cast<unsigned char>((T[0] & 0x0F) << 4 | 0x06);
    representative.reverse();
    return representative;
}

} // namespace SecurityApi
