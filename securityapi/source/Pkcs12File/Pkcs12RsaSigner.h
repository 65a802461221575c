#pragma once

#include "Common/Values/ByteArray.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"

#include <cstdint>

namespace SecurityApi {

// Chooses hash and signature format for a PKCS#12 key. Signature kinds: 0
// RSASSA-PSS (SHA-256), 1 PKCS#1 block type 1, 2 ISO/IEC 9796-2, 3
// ISO/IEC 9796-1. Hash kinds: 0 SHA-1, 1 SHA-256, 2 RIPEMD-160. Every
// signature is exactly as long as the key's modulus.
class Pkcs12RsaSigner {
public:
    Pkcs12RsaSigner() = delete;

    // NotSupportedException 493 for an unknown hash kind, before the key is
    // used.
    static ByteArray signData(const Pkcs12RsaPrivateKey& key, const ByteArray& data,
                              int32_t signatureKind, int32_t hashKind);
    // NotSupportedException 207 for an unknown signature kind, 493 for a
    // PKCS#1 signature without SHA-1 or SHA-256.
    static ByteArray signHashValue(const Pkcs12RsaPrivateKey& key, const ByteArray& hash,
                                   int32_t signatureKind, int32_t hashKind);
};

} // namespace SecurityApi
