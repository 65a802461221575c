#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"

namespace SecurityApi {

// Verifies ISO/IEC 9796-1 signatures against the representative
// ISO9796V1Padding builds for the hash, with or without the Annex A
// complement rule.
class ISO9796V1Verifier {
public:
    virtual ~ISO9796V1Verifier();

    // SimpleException 100 when the RSA operation fails.
    bool verify(const RsaPublicKey& key, const ByteArray& expected, const ByteArray& signature,
                bool annexA) const;
};

} // namespace SecurityApi
