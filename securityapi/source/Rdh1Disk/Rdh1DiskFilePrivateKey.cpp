/*
 * Converts an RSA private key between its seven components and the encrypted record of a key file.
 * The decrypting constructor removes cipher and padding, checks the fixed header bytes and cuts
 * each component out by its offset and bit length. encode lays the same header out again, appends
 * the components and pads and encrypts the whole. Both directions list the components in the same
 * order, which is the order of the header pairs, so the two arrays must change together.
 */
#include "Rdh1Disk/Rdh1DiskFilePrivateKey.h"

#include "Common/Crypto/Padding.h"
#include "Common/Crypto/RandomGenerator.h"
#include "Common/Crypto/TripleDes.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/ByteBuffer.h"

#include <array>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskFilePrivateKey"};

constexpr uint32_t kComponents = 7;
constexpr uint32_t kPairsOffset = 12;
// 12 + 4 * 7 = 40, the same value as kModulusOffset: the modulus starts right behind the pairs.
constexpr uint32_t kHeaderLength = kPairsOffset + 4 * kComponents;

// One DES block of zeros. Encryption and decryption must use the same vector, or the first block,
// which holds the random prefix, would not come back.
const ByteArray& zeroStartVector()
{
    static const ByteArray vector(8, 0);
    return vector;
}

ByteArray sensitive(ByteArray bytes)
{
    bytes.setSensitive();
    return bytes;
}

void putUInt16(unsigned char* at, uint32_t value)
{
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}

} // namespace

Rdh1DiskFilePrivateKey::Rdh1DiskFilePrivateKey(const ByteArray& encrypted,
                                               const ByteArray& passwordKey)
{
    ByteArray decrypted = TripleDes::decrypt(passwordKey, encrypted, zeroStartVector());
    decrypted.setSensitive();
    // Both the padded and the unpadded plain text hold the private components, so each buffer is
    // marked.
    const ByteArray plain = sensitive(Padding::removeFFPadding(decrypted));
    checkKeyVersion(plain.at(10));
    checkKeyType(plain.at(11));
    checkModulusOffset(plain.getUInt16(12));
    randomPrefix_ = plain.subArray(0, kPrefixLength);
    recordLength_ = plain.getUInt16(8);
    std::array<ByteArray*, kComponents> components{
        &modulus_, &prime1_, &prime2_, &exponent1_, &exponent2_, &crtFactorP_, &crtFactorQ_};
    // Each pair is an offset from the start of the record and a length in bits, rounded up to
    // whole bytes: 1023 bits read (1023 + 7) / 8 = 128 bytes. The bounds check of subArray stops a
    // pair that points outside the record.
    for (uint32_t i = 0; i < kComponents; ++i) {
        const uint16_t offset = plain.getUInt16(kPairsOffset + 4 * i);
        const uint32_t bits = plain.getUInt16(kPairsOffset + 4 * i + 2);
        *components[i] = plain.subArray(offset, (bits + 7) / 8);
    }
    // Only the modulus is public.
    if (!modulus_.empty()) {
        modulus_ = ByteArray(modulus_.get(), modulus_.size());
    }
}

// recordLength_ stays 0 until encode has built a record. The prefix is drawn once here, and encode
// writes the prefix it finds, so a record that was read keeps its old one.
Rdh1DiskFilePrivateKey::Rdh1DiskFilePrivateKey(const RsaPrivateKey& key)
    : modulus_(key.getModulus()), prime1_(key.getPrime1()), prime2_(key.getPrime2()),
      exponent1_(key.getExponent1()), exponent2_(key.getExponent2()),
      crtFactorP_(key.getCrtFactorP()), crtFactorQ_(key.getCrtFactorQ()),
      randomPrefix_(RandomGenerator::getRandomBytes(kPrefixLength, ByteArray()))
{
}

Rdh1DiskFilePrivateKey::~Rdh1DiskFilePrivateKey() = default;

ByteArray Rdh1DiskFilePrivateKey::encode(const ByteArray& passwordKey)
{
    const std::array<const ByteArray*, kComponents> components{
        &modulus_, &prime1_, &prime2_, &exponent1_, &exponent2_, &crtFactorP_, &crtFactorQ_};
    uint32_t length = kHeaderLength;
    for (const ByteArray* component : components) {
        // The getters of the key can hand over empty CRT factors, so a missing component shows up
        // only here.
        if (component->empty()) {
            raise<ContentException>(kSource, MessageId::ValueMissing);
        }
        // Its bit length and the offset behind it must fit two bytes each.
        if (component->size() > 0xFFFF / 8 || length + component->size() > 0xFFFF) {
            raise<ParameterException>(kSource, MessageId::ValueTooLong);
        }
        // length is also the offset of the next component. A 1024-bit key with 64-byte primes,
        // exponents and factors gives 40 + 128 + 6 * 64 = 552.
        length += component->size();
    }
    ByteBuffer record(length, true);
    record.extend(kHeaderLength);
    // The header is filled through this pointer before the components are appended, so nothing
    // relies on the buffer staying in place while it grows.
    unsigned char* header = record.data();
    for (uint32_t i = 0; i < kPrefixLength; ++i) {
        header[i] = randomPrefix_.at(i);
    }
    putUInt16(header + 8, length);
    header[10] = kKeyVersion;
    header[11] = kKeyType;
    uint32_t offset = kHeaderLength;
    for (uint32_t i = 0; i < kComponents; ++i) {
        putUInt16(header + kPairsOffset + 4 * i, offset);
        // The bit length is always a multiple of 8, as leading zero bits are counted: 128 bytes
        // are written as 1024.
        putUInt16(header + kPairsOffset + 4 * i + 2, 8 * components[i]->size());
        offset += components[i]->size();
    }
    for (const ByteArray* component : components) {
        record.append(*component);
    }
    recordLength_ = static_cast<uint16_t>(length);
    const ByteArray padded = Padding::addFFPadding(record.toByteArray());
    return TripleDes::encrypt(passwordKey, padded, zeroStartVector());
}

void Rdh1DiskFilePrivateKey::checkKeyVersion(unsigned char version) const
{
    if (version != kKeyVersion) {
        raise<ContentException>(kSource, MessageId::InvalidKeyVersion);
    }
}

void Rdh1DiskFilePrivateKey::checkKeyType(unsigned char type) const
{
    if (type != kKeyType) {
        raise<ContentException>(kSource, MessageId::TypePrivateRsaKeyInvalid);
    }
}

void Rdh1DiskFilePrivateKey::checkModulusOffset(uint16_t offset) const
{
    if (offset != kModulusOffset) {
        raise<ContentException>(kSource, MessageId::ConstantModulusOffsetInvalid);
    }
}

} // namespace SecurityApi
