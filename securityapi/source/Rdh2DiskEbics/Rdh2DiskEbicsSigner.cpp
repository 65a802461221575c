/*
 * Makes EBICS signatures with the user keys of the file. The data forms hash first, and all
 * signing ends in signHashValue, which picks the private key by type, pads the hash value to a
 * block, signs it, raises the counter and brings the result to modulus length. The default forms
 * take their codes from procedureOf and then follow the same path.
 */
#include "Rdh2DiskEbics/Rdh2DiskEbicsSigner.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/ISO9796V2Padding.h"
#include "Common/Crypto/OpensslRsaPtr.h"
#include "Common/Crypto/PKCS1Type1Padding.h"
#include "Common/Crypto/RSASSAPSSPadding.h"
#include "Common/Crypto/SoftVerifier.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/PaddingException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/SecurityApiConstants.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsSignatureCountManager.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh2DiskEbics/Rdh2DiskEbicsSigner"};

// As a default argument, the line is filled in at the call, so the error points to the place that
// refused and not to this helper.
[[noreturn]] void refuseParameters(SourceLine where = SourceLine::current())
{
    raise<NotSupportedException>({kSource, where}, MessageId::InvalidParameterSignature);
}

// PKCS#1 v1.5 signs the hash value behind a prefix that names its algorithm. For SHA-1 that is 15
// bytes of prefix and 20 of hash, 35 in all; for SHA-256 it is 19 and 32, 51 in all.
ByteArray digestInfo(const ByteArray& hashValue, int32_t hash)
{
    ByteArray info;
    switch (hash) {
    case HashAlgorithmSha1:
        info = Constants::toByteArray(Constants::Sha1DigestInfoPrefix);
        break;
    case HashAlgorithmSha256:
        info = Constants::toByteArray(Constants::Sha256DigestInfoPrefix);
        break;
    default:
        refuseParameters();
    }
    info.append(hashValue);
    return info;
}

} // namespace

Rdh2DiskEbicsSigner::Rdh2DiskEbicsSigner(Rdh2DiskEbics* medium)
    : Rdh2DiskSigner(medium, 1), ebicsMedium_(medium)
{
}

Rdh2DiskEbicsSigner::~Rdh2DiskEbicsSigner() = default;

ByteArray Rdh2DiskEbicsSigner::signData(const KeyIdentifier& key, const ByteArray& data,
                                        int32_t padding, int32_t hash)
{
    ByteArray hashValue;
    switch (hash) {
    case HashAlgorithmSha1:
        hashValue = sha1(data);
        break;
    case HashAlgorithmSha256:
        hashValue = sha256(data);
        break;
    // Goes through with ISO 9796-2 padding, but digestInfo refuses it with PKCS#1 and the 32-byte
    // check refuses it with PSS.
    case HashAlgorithmRipemd160:
        hashValue = ripemd160(data);
        break;
    default:
        refuseParameters();
    }
    return signHashValue(key, hashValue, padding, hash);
}

ByteArray Rdh2DiskEbicsSigner::signDataDefault(const KeyIdentifier& key, const ByteArray& data)
{
    const auto [padding, hash] = procedureOf(key);
    return signData(key, data, padding, hash);
}

ByteArray Rdh2DiskEbicsSigner::signHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                             int32_t padding, int32_t hash)
{
    const Connection connection = connectionOf(key.getBankingAccount());
    const int32_t type = key.getKeyType();
    RsaPrivateKey privateKey;
    switch (type) {
    case KeyType::UserSigning:
        // Matches the key generator, which puts new pairs of type 4 into the decryption slot:
        // types 0 and 4 must read from there, or they would sign with the electronic-signature
        // key.
        privateKey = connection.getDecryptionKey().getPrivateKey();
        break;
    case KeyType::UserSigningBuffer:
        privateKey = connection.getDecryptionKeyBuffer().getPrivateKey();
        break;
    case KeyType::UserDigitalSigning:
        privateKey = connection.getSigningKey().getPrivateKey();
        break;
    default:
        // Type 7 ends up here too: a waiting electronic-signature key cannot sign.
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    const uint32_t length = privateKey.getModulus().size();
    ByteArray signature =
        signBlock(privateKey, prepareEbicsBlock(privateKey, hashValue, padding, hash));
    // Counted only now: a signature that could not be made was never given
    // to anybody.
    if (type != KeyType::UserSigningBuffer) {
        // The manager maps type 6 to 0, so both types raise one counter: from 7, one signature by
        // each leaves 9. If the counter cannot be set, the exception keeps the signature from
        // being returned.
        Rdh2DiskEbicsSignatureCountManager counter(ebicsMedium_);
        counter.setSignatureCounter(key, counter.getSignatureCounter(key) + 1);
    }
    // The RSA result is a number and may come out shorter than the modulus. With a 256-byte
    // modulus, a result of 255 bytes gets one zero byte in front.
    signature.padLeft(length, 0x00);
    return signature;
}

ByteArray Rdh2DiskEbicsSigner::signHashValueDefault(const KeyIdentifier& key,
                                                    const ByteArray& hashValue)
{
    const auto [padding, hash] = procedureOf(key);
    return signHashValue(key, hashValue, padding, hash);
}

ByteArray Rdh2DiskEbicsSigner::hashData(const KeyIdentifier& key, const ByteArray& data)
{
    // procedureOf yields two hash codes, SHA-1 and RIPEMD-160, so whatever is not SHA-1 is
    // RIPEMD-160. A type without a procedure throws before anything is hashed.
    return procedureOf(key).second == HashAlgorithmSha1 ? sha1(data) : ripemd160(data);
}

// The types accepted here must stay in step with the key choice in signHashValue, since the
// default forms pass through both.
std::pair<int32_t, int32_t> Rdh2DiskEbicsSigner::procedureOf(const KeyIdentifier& key)
{
    switch (key.getKeyType()) {
    case KeyType::UserSigning:
    case KeyType::UserSigningBuffer:
        return {SignaturePaddingPkcs1Type1, HashAlgorithmSha1};
    case KeyType::UserDigitalSigning:
        return {SignaturePaddingIso9796V2, HashAlgorithmRipemd160};
    default:
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
}

// Builds the padded block that signBlock takes. The hash code matters in the PKCS#1 branch alone;
// the other two encode the value without looking at it.
ByteArray Rdh2DiskEbicsSigner::prepareEbicsBlock(const RsaPrivateKey& key,
                                                 const ByteArray& hashValue, int32_t padding,
                                                 int32_t hash)
{
    const auto length = static_cast<int32_t>(key.getModulus().size());
    switch (padding) {
    case SignaturePaddingPss: {
        // The encoding would take the first 32 bytes of a longer value and
        // so sign something else than was asked.
        if (hashValue.size() != RSASSAPSSPadding::HashLength) {
            // SHA-1 and RIPEMD-160 values have 20 bytes and are refused here, so signData can use
            // PSS with SHA-256 only.
            raise<PaddingException>(kSource, MessageId::ErrorDuringPaddingAccordingEmsaPssSign);
        }
        // The encoding needs just the public half, so modulus and public exponent are enough.
        const OpensslRsaPtr publicKey(RsaPublicKey(key.getModulus(), key.getPublicExponent()));
        return RSASSAPSSPadding().pad(publicKey, hashValue);
    }
    case SignaturePaddingPkcs1Type1:
        return PKCS1Type1Padding().pad(length, digestInfo(hashValue, hash));
    case SignaturePaddingIso9796V2:
        return ISO9796V2Padding(length).pad(hashValue);
    default:
        refuseParameters();
    }
}

} // namespace SecurityApi
