#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// A public key as the RSA operations take it: modulus and exponent as
// big-endian byte strings without leading zero bytes.
class RsaPublicKey {
public:
    RsaPublicKey();
    RsaPublicKey(const ByteArray& modulus, const ByteArray& exponent);
    RsaPublicKey(const RsaPublicKey&) = default;
    RsaPublicKey& operator=(const RsaPublicKey&) = default;
    virtual ~RsaPublicKey();

    ByteArray getModulus() const { return modulus_; }
    ByteArray getExponent() const { return exponent_; }
    // 0 for an empty modulus, else the position of its highest set bit.
    uint32_t getModulusBitLength() const;

private:
    ByteArray modulus_;
    ByteArray exponent_;
};

// The bit length of a big-endian number: 8 x (length - 1) plus the position
// of the highest set bit of the first byte (0 when that byte is zero).
uint32_t bitLengthOf(const ByteArray& number);

} // namespace SecurityApi
