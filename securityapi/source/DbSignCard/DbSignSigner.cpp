/*
 * Signs with the card's private key by preparing everything around it in software. signData hashes
 * the data and passes on to signHashValue, which reads the public key for its size, pads the hash
 * to a block of that size, has the card compute the signature and brings the result to full
 * length. The two default forms go the same way with fixed arguments. An unknown hash or padding
 * is refused before the card is asked to sign.
 */
#include "DbSignCard/DbSignSigner.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/ISO9796V1Padding.h"
#include "Common/Crypto/ISO9796V2Padding.h"
#include "Common/Crypto/PKCS1Type1Padding.h"
#include "Common/Crypto/RSASSAPSSPadding.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"
#include "DbSignCard/DbSignCard.h"
#include "Pkcs12File/OpensslDigest.h"
#include "Pkcs12File/Pkcs12RsaPublicKey.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DbSignCard/DbSignSigner"};

// The first four values select the padding and kSha256Kind the hash; kPkcs1 and kSha256Kind are
// both 1 but belong to different arguments.
constexpr int32_t kPss = 0;
constexpr int32_t kPkcs1 = 1;
constexpr int32_t kIso9796v2 = 2;
constexpr int32_t kIso9796v1 = 3;
constexpr int32_t kSha256Kind = 1;

// The hash must follow its prefix directly: 15 + 20 = 35 bytes for SHA-1, 19 + 32 = 51 for
// SHA-256.
const ByteArray kSha1DigestInfo = ByteArray::fromHex("3021300906052B0E03021A05000414");
const ByteArray kSha256DigestInfo = ByteArray::fromHex("3031300D060960864801650304020105000420");

void requireSigningKey(const KeyIdentifier& key)
{
    if (key.getKeyType() != KeyType::UserSigning) {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
}

// Only PKCS #1 padding needs this, so a hash kind without a prefix here is refused for that
// padding alone.
ByteArray digestInfoPrefix(int32_t hash)
{
    switch (toOpensslDigest(hash).getKind()) {
    case OpensslDigest::kSha1:
        return kSha1DigestInfo;
    case OpensslDigest::kSha256:
        return kSha256DigestInfo;
    default:
        raise<NotSupportedException>(kSource, MessageId::InvalidParameterSignature);
    }
}

} // namespace

DbSignSigner::~DbSignSigner() = default;

ByteArray DbSignSigner::signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                                 int32_t hash)
{
    requireSigningKey(key);
    ByteArray hashValue;
    switch (hash) {
    case 0:
        hashValue = sha1(data);
        break;
    case 1:
        hashValue = sha256(data);
        break;
    case 2:
        hashValue = ripemd160(data);
        break;
    default:
        raise<NotSupportedException>(kSource, MessageId::InvalidParameterSignature);
    }
    return signHashValue(key, hashValue, padding, hash);
}

ByteArray DbSignSigner::signDataDefault(const KeyIdentifier& key, const ByteArray& data)
{
    return signData(key, data, kPss, kSha256Kind);
}

ByteArray DbSignSigner::signHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                      int32_t padding, int32_t hash)
{
    // Checked again because callers may come here directly with a finished hash.
    requireSigningKey(key);
    const RsaPublicKey cardKey = card_->getPublicKey(false);
    // A card without a key has an empty modulus: the padding refuses it
    // with its own message, as it refuses a key too short for the block.
    const HeapObjectPtr<Pkcs12RsaPublicKey> publicKey =
        cardKey.getModulus().empty()
            ? makeHeapObject<Pkcs12RsaPublicKey>()
            : Pkcs12RsaPublicKey::create(cardKey.getExponent(), cardKey.getModulus());
    // Rounded up to whole bytes: 1024 bits give 128, and so do 1023.
    const uint32_t bits = cardKey.getModulusBitLength();
    const uint32_t bytes = (bits + 7) / 8;
    ByteArray block;
    // The hash kind matters only in the PKCS #1 case. ISO 9796-1 takes the modulus length in bits,
    // PKCS #1 and ISO 9796-2 take it in bytes.
    switch (padding) {
    case kPss:
        block = RSASSAPSSPadding().pad(publicKey->get(), hashValue);
        break;
    case kPkcs1: {
        ByteArray input = digestInfoPrefix(hash);
        input.append(hashValue);
        block = PKCS1Type1Padding().pad(static_cast<int32_t>(bytes), input);
        break;
    }
    case kIso9796v2:
        block = ISO9796V2Padding(static_cast<int32_t>(bytes)).pad(hashValue);
        break;
    case kIso9796v1:
        block = ISO9796V1Padding(static_cast<int32_t>(bits)).pad(hashValue);
        break;
    default:
        raise<NotSupportedException>(kSource, MessageId::FunctionNotSupportedMedium);
    }
    ByteArray signature = card_->computeSignature(block);
    // A signature is as long as the modulus, so one that comes back shorter gets its leading zeros
    // again: 127 bytes for a 1024-bit key become 00 followed by those 127.
    if (signature.size() < bytes) {
        signature.padLeft(bytes, 0x00);
    }
    return signature;
}

ByteArray DbSignSigner::signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue)
{
    return signHashValue(key, hashValue, kPss, kSha256Kind);
}

// Gives the hash that signDataDefault would sign, so the result fits signHashValueDefault.
ByteArray DbSignSigner::hashData(const KeyIdentifier& key, const ByteArray& data)
{
    requireSigningKey(key);
    return sha256(data);
}

} // namespace SecurityApi
