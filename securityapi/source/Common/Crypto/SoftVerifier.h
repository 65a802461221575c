#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"

#include <cstdint>

namespace SecurityApi {

// Padding kinds of the software signature verification.
enum SignaturePaddingKind : int32_t {
    SignaturePaddingPss = 0,
    SignaturePaddingPkcs1Type1 = 1,
    SignaturePaddingIso9796V2 = 2,
    SignaturePaddingIso9796V1 = 3,
};

// RSA signature verification in software, for media that cannot verify a
// bank signature themselves and for every check with a public key a medium
// holds.
class SoftVerifier {
public:
    SoftVerifier() = delete;

    // Hashes the data (hash algorithm id 0 SHA-1, 1 SHA-256, 2 RIPEMD-160)
    // and checks the signature with the padding kind; annexA matters for the
    // ISO/IEC 9796 kinds. A signature that does not match gives false.
    // NotSupportedException 224 for an unknown hash id, 335 for an unknown
    // padding kind; the exceptions of the paddings and verifiers pass on.
    static bool verify(const RsaPublicKey& key, const ByteArray& data, const ByteArray& signature,
                       int32_t paddingKind, int32_t hashAlgorithm, bool annexA);
};

} // namespace SecurityApi
