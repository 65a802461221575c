/*
 * Checks bank signatures in software with the padding and hash fixed for RDH-2.
 */
#include "Rdh2Disk/Rdh2DiskSignatureVerifier.h"

#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/SoftVerifier.h"

namespace SecurityApi {

Rdh2DiskSignatureVerifier::Rdh2DiskSignatureVerifier(Rdh2Disk* medium, int32_t rawSignatureValue)
    : RdhDiskSignatureVerifier(medium, rawSignatureValue, SignaturePaddingIso9796V2,
                               HashAlgorithmRipemd160)
{
}

Rdh2DiskSignatureVerifier::~Rdh2DiskSignatureVerifier() = default;

// The last argument is the negated raw setting: with raw off it is true and both representatives
// pass, with raw on it is false. Padding and hash must stay the same as in the constructor.
bool Rdh2DiskSignatureVerifier::verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                                              const ByteArray& signature)
{
    return SoftVerifier::verify(key, data, signature, SignaturePaddingIso9796V2,
                                HashAlgorithmRipemd160, !isRawSignatureValue());
}

} // namespace SecurityApi
