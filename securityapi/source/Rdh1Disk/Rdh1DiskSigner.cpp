/*
 * Signs in software with a private key from a user key ring. signHashValue checks the procedure
 * and passes on to signHashValueDefault, which picks the ring, pads the hash, computes the
 * signature and counts it. The raised counter is written before the signature is returned, so an
 * exception from the write keeps the signature from the caller.
 */
#include "Rdh1Disk/Rdh1DiskSigner.h"

#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/ISO9796V1AnnexA.h"
#include "Common/Crypto/ISO9796V1Padding.h"
#include "Common/Crypto/SoftVerifier.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"
#include "Rdh1Disk/Rdh1DiskSignatureCountManager.h"
#include "RdhDisk/RdhSignatureOperation.h"

#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskSigner"};

void requireProcedure(int32_t padding, int32_t hash)
{
    if (padding != SignaturePaddingIso9796V1 || hash != HashAlgorithmRipemd160) {
        raise<NotSupportedException>(kSource, MessageId::FunctionNotSupportedMedium);
    }
}

} // namespace

Rdh1DiskSigner::Rdh1DiskSigner(Rdh1Disk* medium) : Rdh1DiskCompanion(medium) {}

Rdh1DiskSigner::~Rdh1DiskSigner() = default;

ByteArray Rdh1DiskSigner::signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                                   int32_t hash)
{
    requireProcedure(padding, hash);
    return signDataDefault(key, data);
}

ByteArray Rdh1DiskSigner::signHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                        int32_t padding, int32_t hash)
{
    requireProcedure(padding, hash);
    return signHashValueDefault(key, hashValue);
}

ByteArray Rdh1DiskSigner::signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue)
{
    const int32_t type = key.getKeyType();
    if (type != KeyType::UserSigning && type != KeyType::UserSigningBuffer) {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    const Rdh1DiskFileBankConnection connection = connectionOf(key.getBankingAccount());
    const bool buffered = type == KeyType::UserSigningBuffer;
    const Rdh1DiskFileUserKeyRing ring =
        buffered ? bufferedRing(connection) : ringInUse(connection);
    const RsaPrivateKey privateKey =
        buffered ? ring.getSigningUserKey().getKeyPair().getPrivateKey() : signingKeyOf(ring);
    // The counter the signature will carry must fit the file before the
    // signature is made: a signature whose count cannot be stored would be
    // one the bank sees twice.
    const int32_t counter = ring.getSignatureCounter() + 1;
    Rdh1DiskSignatureCountManager::requireStorable(counter);
    const uint32_t length = privateKey.getModulus().size();
    // Padding depends on the modulus length in bits, while the finished signature is filled up to
    // its length in bytes.
    const ByteArray block =
        ISO9796V1Padding(static_cast<int32_t>(privateKey.getModulusBitLength())).pad(hashValue);
    ByteArray signature = computeSignature(privateKey, block);

    // Counting follows the computation, so a failing private-key operation uses up no counter
    // value. The copy replaces the ring that was read above.
    Rdh1DiskFileUserKeyRing counted = ring;
    counted.setSignatureCounter(counter);
    medium().changeAndWrite(
        [&](auto& rings, auto&, auto&) { rings.replace(ring, std::move(counted)); });
    // The smaller number can have fewer bytes than the modulus: for a modulus of 96 bytes, a
    // result of 95 bytes gets one zero byte in front.
    signature.padLeft(length, 0x00);
    return signature;
}

ByteArray Rdh1DiskSigner::computeSignature(const RsaPrivateKey& key, const ByteArray& block)
{
    const ByteArray s = RdhSignatureOperation::raw(key, block);
    ByteArray modulus = key.getModulus();
    // The reversal brings the modulus into the byte order of s, without which n - s would be
    // meaningless. For n = 35 and s = 20 the result is 15, for s = 10 it is 10.
    modulus.reverse();
    return ISO9796V1AnnexA().minimum(modulus, s);
}

RsaPrivateKey Rdh1DiskSigner::signingKeyOf(const Rdh1DiskFileUserKeyRing& ring)
{
    for (const Rdh1DiskFileUserKey& userKey : ring.getUserKeys()) {
        if (userKey.getKeyDescriptor().getKeyType() == KeyType::UserSigning) {
            return userKey.getKeyPair().getPrivateKey();
        }
    }
    raise<KeyNotFoundException>(kSource, MessageId::SignatureKeyKeyBunchMissing);
}

} // namespace SecurityApi
