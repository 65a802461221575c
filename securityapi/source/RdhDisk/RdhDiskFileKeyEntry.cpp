/*
 * Converts one user key pair between its record value and the entry's members. parse checks the
 * fixed fields at offsets 0 to 5, then passes one running position through the exponent, the
 * modulus and the encrypted private key, so these three steps must run in that order. encode
 * appends the same seven parts in the same sequence. The public half is held twice, in its own
 * members and inside the private key: parse compares the two, and setPrivateKey copies one to the
 * other.
 */
#include "RdhDisk/RdhDiskFileKeyEntry.h"

#include "Common/Crypto/Padding.h"
#include "Common/Crypto/TripleDes.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TagNotFoundException.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/RdhDiskFileKeyEntry"};

constexpr unsigned char kRfu = 0x02;
// 1 + 1 + 2 + 2 bytes, which is also the offset where the first variable-length part starts.
constexpr uint32_t kFixedFields = 6; // RFU, usage, key number, version

const ByteArray& zeroStartVector()
{
    // Eight bytes is the DES block size. Encryption and decryption both take their start vector
    // from here, so a change would make existing entries unreadable.
    static const ByteArray vector(8, 0);
    return vector;
}

} // namespace

RdhDiskFileKeyEntry::~RdhDiskFileKeyEntry() = default;

void RdhDiskFileKeyEntry::parse(const RdhTlvCodec::Element& element, const ByteArray& cipherKey)
{
    if (element.tag != RdhTlvCodec::keyEntryTag()) {
        raise<TagNotFoundException>(kSource, MessageId::TagInvalid);
    }
    const ByteArray& value = element.value;
    // Ensures that offsets 0 to 5 exist for the four fixed-field steps. The variable parts behind
    // them are not covered by this check.
    if (value.size() < kFixedFields) {
        raise<ParameterException>(kSource, MessageId::PositionTooHighByteArray);
    }
    checkRfu(value);
    parseKeyUsage(value);
    checkKeyNumber(value);
    parseKeyVersion(value);
    uint32_t position = kFixedFields;
    parsePublicExponent(value, position);
    parseModulus(value, position);
    parsePrivateKey(value, position, cipherKey);
    // The encrypted part carries no public exponent, so the one compared here is supplied by
    // RsaPrivateKey. Members are filled as the fields are read, so an entry whose parse raised may
    // already hold some of the new values.
    if (privateKey_.getPublicExponent() != publicExponent_ ||
        privateKey_.getModulus() != modulus_) {
        raise<InitMediaException>(kSource, MessageId::PublicModulusExponentDoNotFitPrivate);
    }
}

void RdhDiskFileKeyEntry::checkRfu(const ByteArray& value) const
{
    if (value.at(0) != kRfu) {
        raise<InitMediaException>(kSource, MessageId::InvalidRfu);
    }
}

void RdhDiskFileKeyEntry::parseKeyUsage(const ByteArray& value)
{
    const unsigned char usage = value.at(1);
    // The value 2, kUsageNotSet, is refused too, so a parsed entry has a usage that encodeKeyUsage
    // accepts.
    if (usage != kSigningKey && usage != kCipherKey) {
        raise<InitMediaException>(kSource, MessageId::InvalidKeyTypeUserKeys);
    }
    keyUsage_ = usage;
}

void RdhDiskFileKeyEntry::checkKeyNumber(const ByteArray& value) const
{
    // The number is fixed at construction, so it is compared and not stored. The bytes 0A 00 read
    // as 10, which only an entry built with key number 10 accepts.
    if (value.getUInt16LE(2) != keyNumber_) {
        raise<InitMediaException>(kSource, MessageId::InvalidKeyNumberUserKeys);
    }
}

void RdhDiskFileKeyEntry::parseKeyVersion(const ByteArray& value)
{
    keyVersion_ = value.getUInt16LE(4);
}

void RdhDiskFileKeyEntry::parsePublicExponent(const ByteArray& value, uint32_t& position)
{
    // Relies on readReversed moving position past what it read; parseModulus continues from there.
    publicExponent_ = RdhTlvCodec::readReversed(value, position);
}

void RdhDiskFileKeyEntry::parseModulus(const ByteArray& value, uint32_t& position)
{
    modulus_ = RdhTlvCodec::readReversed(value, position);
}

// Undoes encodePrivateKey from the outside in: the ciphertext is put back in order, decrypted and
// stripped of its padding, and only then split into components.
void RdhDiskFileKeyEntry::parsePrivateKey(const ByteArray& value, uint32_t& position,
                                          const ByteArray& cipherKey)
{
    const ByteArray cipherText = RdhTlvCodec::readReversed(value, position);
    ByteArray plain = TripleDes::decryptThreeKey(cipherKey, cipherText, zeroStartVector());
    plain.setSensitive();
    const ByteArray stored = Padding::removeBlockPadding(plain);
    uint32_t at = 0;
    // The reading order must equal the appending order in encodePrivateKey. All seven components
    // have the same type, so the compiler would not notice a swap.
    const ByteArray modulus = RdhTlvCodec::readReversed(stored, at);
    const ByteArray prime1 = RdhTlvCodec::readReversed(stored, at);
    const ByteArray prime2 = RdhTlvCodec::readReversed(stored, at);
    const ByteArray exponent1 = RdhTlvCodec::readReversed(stored, at);
    const ByteArray exponent2 = RdhTlvCodec::readReversed(stored, at);
    const ByteArray crtFactorP = RdhTlvCodec::readReversed(stored, at);
    const ByteArray crtFactorQ = RdhTlvCodec::readReversed(stored, at);
    privateKey_ =
        RsaPrivateKey(modulus, prime1, prime2, exponent1, exponent2, crtFactorP, crtFactorQ);
}

unsigned char RdhDiskFileKeyEntry::getKeyUsage() const
{
    return keyUsage_;
}

void RdhDiskFileKeyEntry::setKeyUsage(unsigned char usage)
{
    keyUsage_ = usage;
}

uint16_t RdhDiskFileKeyEntry::getKeyNumber() const
{
    return keyNumber_;
}

uint32_t RdhDiskFileKeyEntry::getKeyVersion() const
{
    return keyVersion_;
}

void RdhDiskFileKeyEntry::setKeyVersion(uint32_t version)
{
    // The limit of the two-byte field is not applied here but in encodeKeyVersion, when the record
    // is written.
    keyVersion_ = version;
}

RsaPrivateKey RdhDiskFileKeyEntry::getPrivateKey() const
{
    return privateKey_;
}

void RdhDiskFileKeyEntry::setPrivateKey(const RsaPrivateKey& key)
{
    privateKey_ = key;
    // Keeps the separate public members in step with the key, so that encode writes a public half
    // which parse will find equal to the private one.
    publicExponent_ = key.getPublicExponent();
    modulus_ = key.getModulus();
}

ByteArray RdhDiskFileKeyEntry::getPublicExponent() const
{
    return publicExponent_;
}

ByteArray RdhDiskFileKeyEntry::getModulus() const
{
    return modulus_;
}

ByteArray RdhDiskFileKeyEntry::encode(const ByteArray& cipherKey) const
{
    ByteArray value = encodeRfu();
    value.append(encodeKeyUsage());
    value.append(encodeKeyNumber());
    value.append(encodeKeyVersion());
    value.append(encodePublicExponent());
    value.append(encodeModulus());
    value.append(encodePrivateKey(cipherKey));
    return value;
}

ByteArray RdhDiskFileKeyEntry::encodeRfu() const
{
    return ByteArray(kRfu);
}

ByteArray RdhDiskFileKeyEntry::encodeKeyUsage() const
{
    if (keyUsage_ == kUsageNotSet) {
        raise<ContentException>(kSource, MessageId::TypeKeyNotSet);
    }
    return ByteArray(keyUsage_);
}

ByteArray RdhDiskFileKeyEntry::encodeKeyNumber() const
{
    // Two bytes, least significant first, as checkKeyNumber reads them: 10 becomes 0A 00.
    return ByteArray(int32_t{keyNumber_}, 2, true);
}

ByteArray RdhDiskFileKeyEntry::encodeKeyVersion() const
{
    // 65535 still fits as FF FF, while 65536 would need a third byte. The check also makes the
    // cast to a signed value lossless.
    if (keyVersion_ > 0xFFFF) {
        raise<ParameterException>(kSource, "Key version too high for its field.");
    }
    return ByteArray(static_cast<int32_t>(keyVersion_), 2, true);
}

ByteArray RdhDiskFileKeyEntry::encodePublicExponent() const
{
    if (publicExponent_.empty()) {
        raise<ContentException>(kSource, MessageId::ValuePublicExponentMissing);
    }
    return RdhTlvCodec::writeReversed(publicExponent_);
}

ByteArray RdhDiskFileKeyEntry::encodeModulus() const
{
    if (modulus_.empty()) {
        raise<ContentException>(kSource, MessageId::ValuePublicModulusMissing);
    }
    return RdhTlvCodec::writeReversed(modulus_);
}

ByteArray RdhDiskFileKeyEntry::encodePrivateKey(const ByteArray& cipherKey) const
{
    ByteArray plain;
    // Marked before the loop, so the array is already flagged as sensitive when the first
    // component is appended.
    plain.setSensitive();
    for (const ByteArray& component :
         {privateKey_.getModulus(), privateKey_.getPrime1(), privateKey_.getPrime2(),
          privateKey_.getExponent1(), privateKey_.getExponent2(), privateKey_.getCrtFactorP(),
          privateKey_.getCrtFactorQ()}) {
        plain.append(RdhTlvCodec::writeReversed(component));
    }
    // The padding goes on before encryption because the cipher works on whole 8-byte blocks. The
    // byte reversal comes last and applies to the finished ciphertext.
    ByteArray cipherText =
        TripleDes::encryptThreeKey(cipherKey, Padding::addBlockPadding(plain), zeroStartVector());
    return RdhTlvCodec::writeReversed(cipherText);
}

// The key number takes no part: two entries that differ only in it compare equal.
bool RdhDiskFileKeyEntry::operator==(const RdhDiskFileKeyEntry& other) const
{
    return keyUsage_ == other.keyUsage_ && keyVersion_ == other.keyVersion_ &&
           privateKey_ == other.privateKey_ && publicExponent_ == other.publicExponent_ &&
           modulus_ == other.modulus_;
}

} // namespace SecurityApi
