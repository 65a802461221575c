#pragma once

#include "Common/Values/ByteArray.h"

namespace SecurityApi {

// The rule of ISO/IEC 9796-1 Annex A: a signature is the smaller of s and
// n - s; the verifier recovers the representative from either.
class AnnexA {
public:
    virtual ~AnnexA();

    // n - value, or with the half check the value itself when it is at most
    // n / 2. The modulus comes least significant byte first. The result is
    // minimal (not padded to the modulus length). ParameterException 313 when
    // the value is not below n; SimpleException 187 when a big-number step
    // fails.
    virtual ByteArray compute(const ByteArray& modulusLsbFirst, const ByteArray& value,
                              bool halfCheck) const;
    // n - value.
    virtual ByteArray complement(const ByteArray& modulusLsbFirst, const ByteArray& value) const;
    // min(value, n - value).
    virtual ByteArray minimum(const ByteArray& modulusLsbFirst, const ByteArray& value) const;
    // The value unchanged when it ends like a representative, else n - value
    // (minimal). The modulus comes most significant byte first.
    virtual ByteArray recover(const ByteArray& modulus, const ByteArray& value) const;
    virtual bool needsComplement(const ByteArray& value) const = 0;
};

} // namespace SecurityApi
