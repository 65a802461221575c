/*
 * Fixes the shared RDH verifier to one padding and one hash. A check under a key supplied by the
 * caller goes straight to SoftVerifier and does not use the medium.
 */
#include "Rdh1Disk/Rdh1DiskSignatureVerifier.h"

#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/SoftVerifier.h"

namespace SecurityApi {

Rdh1DiskSignatureVerifier::Rdh1DiskSignatureVerifier(Rdh1Disk* medium)
    : RdhDiskSignatureVerifier(medium, 0, SignaturePaddingIso9796V1, HashAlgorithmRipemd160)
{
}

Rdh1DiskSignatureVerifier::~Rdh1DiskSignatureVerifier() = default;

bool Rdh1DiskSignatureVerifier::verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                                              const ByteArray& signature)
{
    // Padding and hash must stay the same as those passed in the constructor.
    return SoftVerifier::verify(key, data, signature, SignaturePaddingIso9796V1,
                                HashAlgorithmRipemd160, true);
}

} // namespace SecurityApi
