/*
 * Supplies the RDH-2 steps of signing to the shared signer: the RIPEMD-160 hash, an ISO/IEC 9796-2
 * block as long as the key's modulus, and the private-key operation with the choice of
 * representative.
 */
#include "Rdh2Disk/Rdh2DiskSigner.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/ISO9796V2AnnexA.h"
#include "Common/Crypto/ISO9796V2Padding.h"
#include "Common/Crypto/SoftVerifier.h"
#include "RdhDisk/RdhSignatureOperation.h"

namespace SecurityApi {

Rdh2DiskSigner::Rdh2DiskSigner(Rdh2Disk* medium, int32_t rawSignatureValue)
    : RdhDiskSigner(medium, rawSignatureValue, SignaturePaddingIso9796V2, HashAlgorithmRipemd160)
{
}

Rdh2DiskSigner::~Rdh2DiskSigner() = default;

ByteArray Rdh2DiskSigner::hashData(const KeyIdentifier&, const ByteArray& data)
{
    return ripemd160(data);
}

ByteArray Rdh2DiskSigner::signBlock(const RsaPrivateKey& key, const ByteArray& block)
{
    ByteArray signature = RdhSignatureOperation::raw(key, block);
    if (isRawSignatureValue()) {
        return signature;
    }
    // Reversed in a local variable to give minimum the modulus in the byte order it is compared
    // in. With n = 55 and s = 40 the result is 55 - 40 = 15; s = 12 stays, as 43 is larger.
    ByteArray modulus = key.getModulus();
    modulus.reverse();
    return ISO9796V2AnnexA().minimum(modulus, signature);
}

ByteArray Rdh2DiskSigner::prepareBlock(const RsaPrivateKey& key, const ByteArray& hashValue) const
{
    // The size is in bytes: a 256-byte modulus takes hashes up to 246 bytes, so the 20 bytes of
    // RIPEMD-160 fit.
    return ISO9796V2Padding(static_cast<int32_t>(key.getModulus().size())).pad(hashValue);
}

} // namespace SecurityApi
