#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"

#include <cstdint>

namespace SecurityApi {

// Verifies RSASSA-PSS signatures (EMSA-PSS with MGF1 over the same hash and
// a salt as long as the hash) with SHA-1 (id 0) or SHA-256 (id 1).
class RSASSAPSSVerifier {
public:
    virtual ~RSASSAPSSVerifier();

    // True when the signature is a PSS signature of the hash. A signature
    // OpenSSL cannot process, or a hash of the wrong length, gives false.
    // NotSupportedException 224 for another hash id.
    virtual bool verify(const RsaPublicKey& key, const ByteArray& hash, const ByteArray& signature,
                        int32_t hashAlgorithm) const;
};

} // namespace SecurityApi
