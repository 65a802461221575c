#pragma once

#include "CardCommon/TlvElement.h"
#include "Common/Values/ByteArray.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <cstdint>

namespace SecurityApi {

// The key pair of an RDH-1 user key entry, 288 + n bytes: indicator 0x20,
// versions 1 and 1, algorithm 01 81, key usage (00 19 signing, 00 1A
// cipher), public exponent and modulus zero-padded to 128 bytes each, the
// length n of the encrypted private key, the private key record and a
// 16-byte checksum: the MDC-2 digest of the 0xFF-padded bytes in front of
// it, encrypted under the password key.
class Rdh1DiskFileKeyPair {
public:
    static constexpr uint32_t kFieldLength = 128;
    static constexpr uint32_t kPrivateKeyOffset = 272;
    static constexpr uint32_t kChecksumLength = 16;
    // Where the private key length n stands.
    static constexpr uint32_t kPrivateKeyLengthOffset = 264;

    // 00 19 for key type 0, 00 1A for key type 3; ParameterException 287 for
    // any other key type.
    static ByteArray usageForKeyType(int32_t keyType);
    // The reverse; InitMediaException 287 for any other usage.
    static int32_t keyTypeForUsage(const ByteArray& usage);

    Rdh1DiskFileKeyPair();
    // A new key pair of key type 0 or 3 (else ParameterException 287),
    // holding the key's own exponent and modulus until it is written.
    Rdh1DiskFileKeyPair(const RsaPrivateKey& key, int32_t keyType);
    Rdh1DiskFileKeyPair(const Rdh1DiskFileKeyPair&) = default;
    Rdh1DiskFileKeyPair& operator=(const Rdh1DiskFileKeyPair&) = default;
    virtual ~Rdh1DiskFileKeyPair();

    // Reads the key pair at the offset of the F3 value: InitMediaException
    // 275, 302, 500 or 3 for a wrong indicator, version or algorithm, 287 for
    // an unknown key usage (before anything is decrypted); the private key
    // record's own failures; InitMediaException 273 when the checksum does
    // not match. The key comes back with public exponent 65537.
    virtual void decode(const TlvElement& element, uint32_t offset, const ByteArray& passwordKey);
    // 288 plus the private key length.
    virtual uint32_t getLength() const;
    // What getLength will be for the key pair at the offset of the value,
    // from its private key length field alone: nothing is checked or
    // decrypted. The bounds failures of ByteArray for a value that ends
    // before the field.
    static uint32_t storedLength(const ByteArray& value, uint32_t offset);
    virtual ByteArray getAlgorithm() const;
    virtual int32_t getKeyType() const { return keyType_; }
    virtual ByteArray getPublicExponent() const { return publicExponent_; }
    virtual ByteArray getModulus() const { return modulus_; }
    virtual uint32_t getPrivateKeyLength() const { return privateKeyLength_; }
    virtual RsaPrivateKey getPrivateKey() const { return privateKey_; }
    virtual ByteArray getChecksum() const { return checksum_; }
    // The bytes of the key pair with a freshly encrypted private key;
    // updates the private key length and the checksum. ParameterException
    // 51 for an exponent or modulus longer than 128 bytes.
    virtual ByteArray encode(const ByteArray& passwordKey);

    ByteArray getKeyUsage() const { return keyUsage_; }

protected:
    virtual ByteArray computeChecksum(const ByteArray& covered, const ByteArray& passwordKey) const;
    virtual void verifyChecksum(const ByteArray& covered, const ByteArray& passwordKey) const;

private:
    int32_t keyType_ = -1;
    TlvElement element_;
    uint32_t offset_ = 0;
    ByteArray keyUsage_;
    ByteArray publicExponent_;
    ByteArray modulus_;
    uint32_t privateKeyLength_ = 0;
    RsaPrivateKey privateKey_;
    ByteArray checksum_;
};

} // namespace SecurityApi
