#pragma once

#include "Common/Values/ByteArray.h"
#include "RdhDisk/RsaPrivateKey.h"

namespace SecurityApi {

// The private-key operations of the key-file signers. A block OpenSSL
// refuses (one not below the modulus, for instance) gives SimpleException
// 100; an empty key part ContentException 530.
class RdhSignatureOperation {
public:
    RdhSignatureOperation() = delete;

    // The private-key power of a block as long as the modulus.
    static ByteArray raw(const RsaPrivateKey& key, const ByteArray& block);
    // RSASSA-PSS of a 32-byte SHA-256 value: its EMSA-PSS encoding
    // (RSASSAPSSPadding, PaddingException 395 when it cannot be made) and the
    // private-key power of that.
    static ByteArray pss(const RsaPrivateKey& key, const ByteArray& hash);
};

} // namespace SecurityApi
