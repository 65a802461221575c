/*
 * Produces signatures by hashing in software and letting the card sign the hash value. The
 * signData forms and signHashValueDefault all lead to signHashValue, which picks the card command
 * by key type and brings the result to the length of the modulus. The default forms first ask
 * defaultMethod for padding and hash, which depend on the card's media type and the key type. The
 * key type is checked at every public entry, before the card is asked to sign.
 */
#include "SeccosCard/SeccosSigner.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosPublicKeyStore.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosSigner"};

constexpr unsigned char kAutKeyNumber = 2;
constexpr unsigned char kDsKeyNumber = 4;
constexpr unsigned char kKeyVersion = 0xFF;

// These codes are passed on unchanged to the card object, so their values must agree with the ones
// it expects.
constexpr int32_t kPaddingPss = 0;
constexpr int32_t kPaddingPkcs1 = 1;
constexpr int32_t kPaddingIso9796 = 2;
constexpr int32_t kHashSha1 = 0;
constexpr int32_t kHashSha256 = 1;
constexpr int32_t kHashRipemd160 = 2;

void requireSigningKey(const KeyIdentifier& key)
{
    const int32_t type = key.getKeyType();
    if (type != KeyType::UserSigning && type != KeyType::UserDigitalSigning) {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
}

ByteArray digestOf(const ByteArray& data, int32_t hash)
{
    switch (hash) {
    case kHashSha1:
        return sha1(data);
    case kHashSha256:
        return sha256(data);
    case kHashRipemd160:
        return ripemd160(data);
    // An unknown hash code is refused here, before the card is involved.
    default:
        raise<NotSupportedException>(kSource, MessageId::InvalidParameterSignature);
    }
}

} // namespace

SeccosSigner::SeccosSigner(SeccosCard* card, SeccosPublicKeyStore* publicKeys)
    : card_(card), publicKeys_(publicKeys)
{
}

SeccosSigner::~SeccosSigner() = default;

SeccosSigner::Method SeccosSigner::defaultMethod(int32_t keyType) const
{
    if (SeccosCard::isSeccos6Or7(card_->getMediaType())) {
        return {kPaddingPss, kHashSha256};
    }
    if (keyType == KeyType::UserSigning) {
        return {kPaddingPkcs1, kHashSha1};
    }
    return {kPaddingIso9796, kHashRipemd160};
}

ByteArray SeccosSigner::signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                                 int32_t hash)
{
    requireSigningKey(key);
    return signHashValue(key, digestOf(data, hash), padding, hash);
}

ByteArray SeccosSigner::signDataDefault(const KeyIdentifier& key, const ByteArray& data)
{
    // Checked before defaultMethod, which would otherwise take any type but UserSigning for the
    // digital-signature key.
    requireSigningKey(key);
    const Method method = defaultMethod(key.getKeyType());
    return signData(key, data, method.padding, method.hash);
}

ByteArray SeccosSigner::signHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                      int32_t padding, int32_t hash)
{
    requireSigningKey(key);
    ByteArray signature;
    // The authentication command gets the DigestInfo prefix for the method followed by the hash
    // value; the digital-signature command gets the bare hash value.
    if (key.getKeyType() == KeyType::UserSigning) {
        ByteArray input = SeccosCard::getDigestInfoPrefix(padding, hash);
        input.append(hashValue);
        signature = card_->computeAutSignature(kAutKeyNumber, kKeyVersion, input, padding, hash);
    } else {
        signature = card_->computeDigSignature(kDsKeyNumber, kKeyVersion, hashValue, padding, hash);
    }
    const uint32_t length = modulusLength(key);
    // Padding can only lengthen, so a signature longer than the modulus is refused. A shorter one
    // is filled with zero bytes in front: 127 bytes under a modulus of 128 get one.
    if (signature.size() > length) {
        raise<ParameterException>(kSource, MessageId::ByteArrayAlreadyLongerThanSize);
    }
    signature.padLeft(length, 0x00);
    return signature;
}

ByteArray SeccosSigner::signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue)
{
    requireSigningKey(key);
    const Method method = defaultMethod(key.getKeyType());
    return signHashValue(key, hashValue, method.padding, method.hash);
}

ByteArray SeccosSigner::hashData(const KeyIdentifier& key, const ByteArray& data)
{
    requireSigningKey(key);
    // Must choose the same hash as defaultMethod, so that the result can be passed to
    // signHashValueDefault.
    if (SeccosCard::isSeccos6Or7(card_->getMediaType())) {
        return sha256(data);
    }
    return key.getKeyType() == KeyType::UserSigning ? sha1(data) : ripemd160(data);
}

uint32_t SeccosSigner::modulusLength(const KeyIdentifier& key)
{
    // The key type alone is the map's key, so identifiers that differ only in their banking
    // account share one entry.
    const auto known = modulusLengths_.find(key.getKeyType());
    if (known != modulusLengths_.end()) {
        return known->second;
    }
    // A failed read throws before the entry is made, so the next signature tries again.
    const uint32_t length = publicKeys_->getRsaPublicKey(key).getModulus().size();
    modulusLengths_.emplace(key.getKeyType(), length);
    return length;
}

} // namespace SecurityApi
