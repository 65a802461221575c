/*
 * Hashes the data, brings the signature to the modulus length and hands both to the verifier of
 * the padding kind. For the two ISO 9796 kinds the expected block is built here from the hash; the
 * PKCS#1 and PSS verifiers get the bare hash and its algorithm id instead.
 */
#include "Common/Crypto/SoftVerifier.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/ISO9796V1Padding.h"
#include "Common/Crypto/ISO9796V1Verifier.h"
#include "Common/Crypto/ISO9796V2Padding.h"
#include "Common/Crypto/ISO9796V2Verifier.h"
#include "Common/Crypto/PKCS1Type1Verifier.h"
#include "Common/Crypto/RSASSAPSSVerifier.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/SoftVerifier"};
}

bool SoftVerifier::verify(const RsaPublicKey& key, const ByteArray& data,
                          const ByteArray& signature, int32_t paddingKind, int32_t hashAlgorithm,
                          bool annexA)
{
    ByteArray hash;
    switch (hashAlgorithm) {
    case HashAlgorithmRipemd160:
        hash = ripemd160(data);
        break;
    case HashAlgorithmSha1:
        hash = sha1(data);
        break;
    case HashAlgorithmSha256:
        hash = sha256(data);
        break;
    // Raised before the signature is looked at, so an unknown hash id wins over an unknown padding
    // kind.
    default:
        raise<NotSupportedException>(kSource, MessageId::HashAlgorithmNotSupported);
    }
    const uint32_t modulusLength = key.getModulus().size();
    const uint32_t modulusBits = key.getModulusBitLength();
    // Leading zeros carry no value, so they go before the length check: with a 128-byte modulus, a
    // 130-byte signature that starts with two zero bytes passes, while 129 significant bytes give
    // false.
    ByteArray padded(signature);
    padded.trimLeft(0x00);
    if (padded.size() > modulusLength) {
        return false;
    }
    padded.padLeft(modulusLength, 0x00);
    switch (paddingKind) {
    case SignaturePaddingIso9796V1: {
        // This padding takes the modulus size in bits, the V2 padding below in bytes.
        const ByteArray expected = ISO9796V1Padding(static_cast<int32_t>(modulusBits)).pad(hash);
        return ISO9796V1Verifier().verify(key, expected, padded, annexA);
    }
    case SignaturePaddingIso9796V2: {
        // The random bytes of this block play no part in the comparison.
        const ByteArray expected = ISO9796V2Padding(static_cast<int32_t>(modulusLength)).pad(hash);
        return ISO9796V2Verifier().verify(key, expected, padded, annexA);
    }
    case SignaturePaddingPkcs1Type1:
        return PKCS1TYPE1Verifier().verify(key, hash, padded, hashAlgorithm);
    case SignaturePaddingPss:
        return RSASSAPSSVerifier().verify(key, hash, padded, hashAlgorithm);
    default:
        raise<NotSupportedException>(kSource, MessageId::PaddingAlgorithmNotSupported);
    }
}

} // namespace SecurityApi
