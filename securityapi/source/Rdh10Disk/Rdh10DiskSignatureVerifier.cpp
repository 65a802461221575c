/*
 * Checks a signature by hashing the data first and handing that digest to the software verifier as
 * the message, with PSS padding and SHA-256.
 */
#include "Rdh10Disk/Rdh10DiskSignatureVerifier.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/SoftVerifier.h"

namespace SecurityApi {

Rdh10DiskSignatureVerifier::Rdh10DiskSignatureVerifier(Rdh10Disk* medium, int32_t rawSignatureValue)
    : RdhDiskSignatureVerifier(medium, rawSignatureValue, SignaturePaddingPss, HashAlgorithmSha256)
{
}

Rdh10DiskSignatureVerifier::~Rdh10DiskSignatureVerifier() = default;

bool Rdh10DiskSignatureVerifier::verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                                               const ByteArray& signature)
{
    // PSS hashes its message once more, so the hash really signed is SHA-256(SHA-256(data));
    // passing the raw data instead would no longer match the signer.
    return SoftVerifier::verify(key, sha256(data), signature, SignaturePaddingPss,
                                HashAlgorithmSha256, false);
}

} // namespace SecurityApi
