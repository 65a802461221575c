#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"

#include <cstdint>

namespace SecurityApi {

// Verifies PKCS#1 v1.5 block-type-1 signatures over a DER DigestInfo with
// SHA-1 (hash algorithm id 0) or SHA-256 (id 1).
class PKCS1TYPE1Verifier {
public:
    virtual ~PKCS1TYPE1Verifier();

    // True when the signature carries the DigestInfo of the hash.
    // SimpleException 100 when the RSA operation fails, 368 when the result
    // is no type-1 block; NotSupportedException 224 for another hash id.
    virtual bool verify(const RsaPublicKey& key, const ByteArray& hash, const ByteArray& signature,
                        int32_t hashAlgorithm) const;
    // SHA-1.
    virtual bool verify(const RsaPublicKey& key, const ByteArray& hash,
                        const ByteArray& signature) const;
};

} // namespace SecurityApi
