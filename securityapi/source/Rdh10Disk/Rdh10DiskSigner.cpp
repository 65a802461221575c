/*
 * Supplies the RDH-10 steps of signing: hashData digests the data, prepareBlock digests that value
 * again as the PSS message hash, and signBlock makes the signature from the resulting 32 bytes.
 */
#include "Rdh10Disk/Rdh10DiskSigner.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/SoftVerifier.h"
#include "RdhDisk/RdhSignatureOperation.h"

namespace SecurityApi {

Rdh10DiskSigner::Rdh10DiskSigner(Rdh10Disk* medium, int32_t rawSignatureValue)
    : RdhDiskSigner(medium, rawSignatureValue, SignaturePaddingPss, HashAlgorithmSha256)
{
}

Rdh10DiskSigner::~Rdh10DiskSigner() = default;

ByteArray Rdh10DiskSigner::hashData(const KeyIdentifier&, const ByteArray& data)
{
    return sha256(data);
}

ByteArray Rdh10DiskSigner::signBlock(const RsaPrivateKey& key, const ByteArray& block)
{
    return RdhSignatureOperation::pss(key, block);
}

ByteArray Rdh10DiskSigner::prepareBlock(const RsaPrivateKey&, const ByteArray& hashValue) const
{
    // For data D the block becomes SHA-256(SHA-256(D)); without this second hash
    // Rdh10DiskSignatureVerifier would not accept the signature.
    return sha256(hashValue);
}

} // namespace SecurityApi
