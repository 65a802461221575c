/*
 * Converts a user's RSA key pair to and from its stored form, in which the public part is plain
 * and the private part is encrypted under the password key. Decoding checks the header, decrypts
 * the private key record, rebuilds the key and finally verifies the checksum over the stored
 * bytes. Encoding goes the other way and refreshes the private key length and checksum held in the
 * object. The same password key serves both the private key record and the checksum.
 */
#include "Rdh1Disk/Rdh1DiskFileKeyPair.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/Padding.h"
#include "Common/Crypto/TripleDes.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/ByteBuffer.h"
#include "Common/Values/KeyTypes.h"
#include "Rdh1Disk/Rdh1DiskFilePrivateKey.h"

#include <openssl/crypto.h>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskFileKeyPair"};

constexpr unsigned char kIndicator = 0x20;
constexpr unsigned char kMainVersion = 1;
constexpr unsigned char kSubVersion = 1;
constexpr unsigned char kAlgorithm[] = {0x01, 0x81};
constexpr unsigned char kSigningUsage[] = {0x00, 0x19};
constexpr unsigned char kCipherUsage[] = {0x00, 0x1A};

const ByteArray& zeroStartVector()
{
    static const ByteArray vector(8, 0);
    return vector;
}

// The constructor keeps exponent and modulus at the key's own length, whereas decode keeps them at
// 128 bytes; this brings either form to the stored width.
ByteArray padded(const ByteArray& field)
{
    ByteArray bytes(field);
    bytes.padLeft(Rdh1DiskFileKeyPair::kFieldLength, 0);
    return bytes;
}

} // namespace

ByteArray Rdh1DiskFileKeyPair::usageForKeyType(int32_t keyType)
{
    if (keyType == KeyType::UserSigning) {
        return ByteArray(kSigningUsage, 2);
    }
    if (keyType == KeyType::UserDecryption) {
        return ByteArray(kCipherUsage, 2);
    }
    raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
}

// Uses the same message as usageForKeyType but another exception type: here the bad value came
// from the file, there from the caller.
int32_t Rdh1DiskFileKeyPair::keyTypeForUsage(const ByteArray& usage)
{
    if (usage == ByteArray(kSigningUsage, 2)) {
        return KeyType::UserSigning;
    }
    if (usage == ByteArray(kCipherUsage, 2)) {
        return KeyType::UserDecryption;
    }
    raise<InitMediaException>(kSource, MessageId::InvalidKeyTypePassed);
}

Rdh1DiskFileKeyPair::Rdh1DiskFileKeyPair() : element_(ByteArray(), ByteArray()) {}

Rdh1DiskFileKeyPair::Rdh1DiskFileKeyPair(const RsaPrivateKey& key, int32_t keyType)
    : keyType_(keyType), element_(ByteArray(), ByteArray()), keyUsage_(usageForKeyType(keyType)),
      publicExponent_(key.getPublicExponent()), modulus_(key.getModulus()), privateKey_(key)
{
}

Rdh1DiskFileKeyPair::~Rdh1DiskFileKeyPair() = default;

void Rdh1DiskFileKeyPair::decode(const TlvElement& element, uint32_t offset,
                                 const ByteArray& passwordKey)
{
    element_ = element;
    offset_ = offset;
    const ByteArray value = element.getValue();
    if (value.at(offset) != kIndicator) {
        raise<InitMediaException>(kSource, MessageId::ThereNoKeyPairOffsetData);
    }
    if (value.at(offset + 1) != kMainVersion) {
        raise<InitMediaException>(kSource, MessageId::InvalidMainVersionKeyPair);
    }
    // The byte at offset + 3 is not checked; encode writes it as zero.
    if (value.at(offset + 2) != kSubVersion) {
        raise<InitMediaException>(kSource, MessageId::InvalidSubVersionKeyPair);
    }
    if (value.subArray(offset + 4, 2) != ByteArray(kAlgorithm, 2)) {
        raise<InitMediaException>(kSource, MessageId::InvalidAlgorithm);
    }
    keyUsage_ = value.subArray(offset + 6, 2);
    // Translating the usage now rejects an unknown one before the password key is used.
    keyType_ = keyTypeForUsage(keyUsage_);
    publicExponent_ = value.subArray(offset + 8, kFieldLength);
    modulus_ = value.subArray(offset + 8 + kFieldLength, kFieldLength);
    privateKeyLength_ = value.getUInt16(offset + kPrivateKeyLengthOffset);
    // The length comes from the file, so subArray's bounds check is what stops a length reaching
    // past the end of the value.
    const Rdh1DiskFilePrivateKey record(
        value.subArray(offset + kPrivateKeyOffset, privateKeyLength_), passwordKey);
    privateKey_ = RsaPrivateKey(record.getModulus(), record.getPrime1(), record.getPrime2(),
                                record.getExponent1(), record.getExponent2(),
                                record.getCrtFactorP(), record.getCrtFactorQ());
    checksum_ = value.subArray(offset + kPrivateKeyOffset + privateKeyLength_, kChecksumLength);
    // The checksum covers everything from the indicator to the end of the encrypted private key.
    // With a private key length of 640 that is 272 + 640 = 912 bytes, and the checksum follows at
    // offset + 912.
    verifyChecksum(value.subArray(offset, kPrivateKeyOffset + privateKeyLength_), passwordKey);
}

// For a pair built from a key the private key length is 0 until encode has run, so this returns
// 288 before then.
uint32_t Rdh1DiskFileKeyPair::getLength() const
{
    return kPrivateKeyOffset + privateKeyLength_ + kChecksumLength;
}

uint32_t Rdh1DiskFileKeyPair::storedLength(const ByteArray& value, uint32_t offset)
{
    // A length field of 02 80 means 640 bytes, giving 272 + 640 + 16 = 928. A caller can use this
    // to step over an entry without having the password key.
    return kPrivateKeyOffset + value.getUInt16(offset + kPrivateKeyLengthOffset) + kChecksumLength;
}

ByteArray Rdh1DiskFileKeyPair::getAlgorithm() const
{
    return ByteArray(kAlgorithm, 2);
}

ByteArray Rdh1DiskFileKeyPair::encode(const ByteArray& passwordKey)
{
    const ByteArray exponent = padded(publicExponent_);
    const ByteArray modulus = padded(modulus_);
    const ByteArray encrypted = Rdh1DiskFilePrivateKey(privateKey_).encode(passwordKey);
    // The length field has two bytes; a larger size would lose its upper bits when written.
    if (encrypted.size() > 0xFFFF) {
        raise<ParameterException>(kSource, MessageId::ValueTooLong);
    }
    ByteBuffer bytes(kPrivateKeyOffset + encrypted.size() + kChecksumLength, false);
    // The usage bytes must have been set by the key constructor or by decode; on a
    // default-constructed pair at(0) finds no byte.
    const unsigned char head[] = {kIndicator,    kMainVersion,  kSubVersion,     0x00,
                                  kAlgorithm[0], kAlgorithm[1], keyUsage_.at(0), keyUsage_.at(1)};
    bytes.append(head, sizeof head);
    bytes.append(exponent);
    bytes.append(modulus);
    // Two length bytes, high byte first, then six zeros that fill the space up to the private key:
    // 8 + 128 + 128 + 8 = 272.
    const unsigned char length[] = {static_cast<unsigned char>(encrypted.size() >> 8),
                                    static_cast<unsigned char>(encrypted.size()),
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0};
    bytes.append(length, sizeof length);
    bytes.append(encrypted);
    // Computed before the checksum is appended, because the covered bytes must be the same ones
    // decode passes to verifyChecksum.
    const ByteArray checksum = computeChecksum(bytes.content(), passwordKey);
    bytes.append(checksum);
    // Updated last, so a failure further up leaves the previous length and checksum in place.
    privateKeyLength_ = encrypted.size();
    checksum_ = checksum;
    return bytes.toByteArray();
}

ByteArray Rdh1DiskFileKeyPair::computeChecksum(const ByteArray& covered,
                                               const ByteArray& passwordKey) const
{
    // The digest is taken over the padded copy, but the padding is not stored; verifyChecksum has
    // to add the same padding to reach the same digest.
    return TripleDes::encrypt(passwordKey, mdc2(Padding::addFFPadding(covered)), zeroStartVector());
}

void Rdh1DiskFileKeyPair::verifyChecksum(const ByteArray& covered,
                                         const ByteArray& passwordKey) const
{
    const ByteArray expected = mdc2(Padding::addFFPadding(covered));
    // Decrypts the stored checksum back to a digest instead of encrypting the expected one. A
    // wrong password key therefore also ends in a mismatch, just as changed bytes do.
    const ByteArray stored = TripleDes::decrypt(passwordKey, checksum_, zeroStartVector());
    // The sizes are compared first because CRYPTO_memcmp reads the given number of bytes from both
    // sides. Its running time does not depend on where the bytes differ.
    if (stored.size() != expected.size() ||
        CRYPTO_memcmp(stored.get(), expected.get(), expected.size()) != 0) {
        raise<InitMediaException>(kSource, MessageId::InvalidHashValueKeyPair);
    }
}

} // namespace SecurityApi
