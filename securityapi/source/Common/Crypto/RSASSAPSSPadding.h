#pragma once

#include "Common/Crypto/OpensslRsaPtr.h"
#include "Common/Values/ByteArray.h"

#include <openssl/evp.h>

namespace SecurityApi {

// EMSA-PSS encoding (RFC 8017, 9.1.1) with SHA-256, MGF1 with SHA-256 and a
// 32-byte random salt, for signers whose medium applies the private key.
class RSASSAPSSPadding {
public:
    static constexpr uint32_t HashLength = 32;

    virtual ~RSASSAPSSPadding();

    // The encoded message for the key, as long as its modulus in bytes (one
    // leading zero byte when the modulus bit length is 1 more than a
    // multiple of 8). The first 32 bytes of the hash are encoded.
    // PaddingException 395 when the hash is shorter than 32 bytes, the
    // modulus is too short, or no salt can be drawn.
    ByteArray pad(const OpensslRsaPtr& key, const ByteArray& hash) const;
    ByteArray pad(const EVP_PKEY* key, const ByteArray& hash) const;
};

} // namespace SecurityApi
