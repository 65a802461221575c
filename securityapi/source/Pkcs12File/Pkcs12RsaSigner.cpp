/*
 * Signs data or a finished hash with an RSA key, in the format and with the hash that two numbers
 * select. signData computes the hash and passes it to signHashValue, which picks the signing
 * method and then brings the result to the length of the modulus.
 */
#include "Pkcs12File/Pkcs12RsaSigner.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Pkcs12File/OpensslDigest.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/Pkcs12RsaSigner"};

} // namespace

ByteArray Pkcs12RsaSigner::signData(const Pkcs12RsaPrivateKey& key, const ByteArray& data,
                                    int32_t signatureKind, int32_t hashKind)
{
    ByteArray hash;
    switch (hashKind) {
    case 0:
        hash = sha1(data);
        break;
    case 1:
        hash = sha256(data);
        break;
    case 2:
        hash = ripemd160(data);
        break;
    default:
        raise<NotSupportedException>(kSource, MessageId::InvalidParameterSignature);
    }
    // The hash kind travels along because the PKCS#1 format needs it again to name the digest.
    return signHashValue(key, hash, signatureKind, hashKind);
}

ByteArray Pkcs12RsaSigner::signHashValue(const Pkcs12RsaPrivateKey& key, const ByteArray& hash,
                                         int32_t signatureKind, int32_t hashKind)
{
    const Pkcs12RsaPrivateKey signingKey(key);
    ByteArray signature;
    switch (signatureKind) {
    case 0:
        // The encoding is SHA-256 whatever the hash kind says.
        signature = signingKey.signPss(hash);
        break;
    case 1:
        // Of the four formats this one alone receives the hash kind; the others get just the hash
        // bytes.
        signature = signingKey.signPkcs1(hash, toOpensslDigest(hashKind));
        break;
    case 2:
        signature = signingKey.signIso9796v2(hash);
        break;
    case 3:
        signature = signingKey.signIso9796v1(hash);
        break;
    default:
        raise<NotSupportedException>(kSource, MessageId::FunctionNotSupportedMedium);
    }
    // The verifiers expect the full modulus length, also when the leading
    // byte of the result is zero.
    const uint32_t length = signingKey.getModulus().size();
    // With a 256-byte modulus, a 255-byte result gets one zero byte in front; a result of full
    // length stays as it is.
    if (signature.size() < length) {
        signature.padLeft(length, 0);
    }
    return signature;
}

} // namespace SecurityApi
