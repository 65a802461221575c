#pragma once

#include "Common/Values/ByteArray.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <cstdint>

namespace SecurityApi {

// The encrypted private key of an RDH-1 key pair: an 8-byte random prefix,
// the record length, key version 1, key type 3, seven (offset, bit length)
// pairs and the seven components n, p, q, d mod (p-1), d mod (q-1) and the
// two CRT factors; 0xFF-padded and encrypted with two-key Triple-DES-CBC
// under the password key and a zero start vector.
class Rdh1DiskFilePrivateKey {
public:
    static constexpr unsigned char kKeyVersion = 1;
    static constexpr unsigned char kKeyType = 3;
    static constexpr uint16_t kModulusOffset = 40;
    static constexpr uint32_t kPrefixLength = 8;

    // Decrypts and splits a record. ParameterException 511 for a password
    // key of another length than 16 bytes; PaddingException 334 or 202 for a
    // damaged padding; ContentException 258, 369 or 331 for a key version,
    // key type or modulus offset other than 1, 3 or 40; ParameterException
    // 52 or 53 for a component beyond the record. The record length is kept
    // unchecked, and the components may stand in any order.
    Rdh1DiskFilePrivateKey(const ByteArray& encrypted, const ByteArray& passwordKey);
    // The components of the key (ContentException 530 for an empty modulus,
    // prime or CRT exponent) and a fresh random prefix.
    explicit Rdh1DiskFilePrivateKey(const RsaPrivateKey& key);
    Rdh1DiskFilePrivateKey(const Rdh1DiskFilePrivateKey&) = default;
    Rdh1DiskFilePrivateKey& operator=(const Rdh1DiskFilePrivateKey&) = default;
    virtual ~Rdh1DiskFilePrivateKey();

    // The encrypted record. ContentException 530 for an empty CRT factor,
    // ParameterException 531 for a component too long for its bit length
    // field.
    ByteArray encode(const ByteArray& passwordKey);

    ByteArray getModulus() const { return modulus_; }
    ByteArray getPrime1() const { return prime1_; }
    ByteArray getPrime2() const { return prime2_; }
    ByteArray getExponent1() const { return exponent1_; }
    ByteArray getExponent2() const { return exponent2_; }
    ByteArray getCrtFactorP() const { return crtFactorP_; }
    ByteArray getCrtFactorQ() const { return crtFactorQ_; }
    ByteArray getRandomPrefix() const { return randomPrefix_; }
    uint16_t getRecordLength() const { return recordLength_; }

    void checkKeyVersion(unsigned char version) const;
    void checkKeyType(unsigned char type) const;
    void checkModulusOffset(uint16_t offset) const;

private:
    ByteArray modulus_;
    ByteArray prime1_;
    ByteArray prime2_;
    ByteArray exponent1_;
    ByteArray exponent2_;
    ByteArray crtFactorP_;
    ByteArray crtFactorQ_;
    ByteArray randomPrefix_;
    uint16_t recordLength_ = 0;
};

} // namespace SecurityApi
