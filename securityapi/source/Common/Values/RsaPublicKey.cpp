/*
 * Normalises modulus and exponent on construction, so the bit length counts from a non-zero first
 * byte.
 */
#include "Common/Values/RsaPublicKey.h"

#include <bit>

namespace SecurityApi {

uint32_t bitLengthOf(const ByteArray& number)
{
    // Without this check the unsigned size - 1 would wrap around.
    if (number.empty()) {
        return 0;
    }
    // For 01 00 01 this gives 8 * 2 + 1 = 17.
    return 8 * (number.size() - 1) + static_cast<uint32_t>(std::bit_width(number.at(0)));
}

RsaPublicKey::RsaPublicKey() = default;

RsaPublicKey::RsaPublicKey(const ByteArray& modulus, const ByteArray& exponent)
    : modulus_(modulus), exponent_(exponent)
{
    modulus_.trimLeft(0x00);
    exponent_.trimLeft(0x00);
}

RsaPublicKey::~RsaPublicKey() = default;

uint32_t RsaPublicKey::getModulusBitLength() const
{
    return bitLengthOf(modulus_);
}

} // namespace SecurityApi
