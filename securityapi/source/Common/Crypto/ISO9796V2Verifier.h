#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"

namespace SecurityApi {

// Verifies ISO/IEC 9796-2 signatures against the block ISO9796V2Padding
// builds for the hash, with or without the Annex A complement rule.
class ISO9796V2Verifier {
public:
    virtual ~ISO9796V2Verifier();

    // SimpleException 100 when the RSA operation fails.
    bool verify(const RsaPublicKey& key, const ByteArray& expected, const ByteArray& signature,
                bool annexA) const;
};

// True when the blocks agree in everything but their eight random bytes:
// same length, the 0x01 marker at the same place, equal header up to the
// marker and equal hash and trailer behind the random bytes.
bool compareIso9796V2Blocks(const ByteArray& fromSignature, const ByteArray& expected);

} // namespace SecurityApi
