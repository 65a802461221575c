#pragma once

#include "Common/Values/ByteArray.h"
#include "RdhDisk/RdhTlvCodec.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <cstdint>

namespace SecurityApi {

// One user key pair of a bank access in an RDH key file: the "SE" record,
// with the private key Triple-DES-encrypted under the file's cipher key.
// Every byte string is stored least significant byte first. The RDH-2 and
// RDH-10 entries differ only in the key number they write and require.
class RdhDiskFileKeyEntry {
public:
    static constexpr unsigned char kSigningKey = 0;
    static constexpr unsigned char kCipherKey = 1;
    static constexpr unsigned char kUsageNotSet = 2;

    virtual ~RdhDiskFileKeyEntry();

    // Fills the entry from an "SE" element; the private key is decrypted
    // under `cipherKey` (24 bytes) and must match the public half.
    virtual void parse(const RdhTlvCodec::Element& element, const ByteArray& cipherKey);
    virtual unsigned char getKeyUsage() const;
    virtual void setKeyUsage(unsigned char usage);
    virtual uint16_t getKeyNumber() const;
    virtual uint32_t getKeyVersion() const;
    virtual void setKeyVersion(uint32_t version);
    virtual RsaPrivateKey getPrivateKey() const;
    // Also takes the public exponent and the modulus from the key.
    virtual void setPrivateKey(const RsaPrivateKey& key);
    virtual ByteArray getPublicExponent() const;
    virtual ByteArray getModulus() const;
    // The "SE" value, the private key encrypted under `cipherKey`.
    // ParameterException for a version above 65535, which has no field.
    virtual ByteArray encode(const ByteArray& cipherKey) const;

    bool operator==(const RdhDiskFileKeyEntry& other) const;
    bool operator!=(const RdhDiskFileKeyEntry& other) const { return !(*this == other); }

protected:
    explicit RdhDiskFileKeyEntry(uint16_t keyNumber) noexcept : keyNumber_(keyNumber) {}
    RdhDiskFileKeyEntry(const RdhDiskFileKeyEntry&) = default;
    RdhDiskFileKeyEntry& operator=(const RdhDiskFileKeyEntry&) = default;

    virtual void checkRfu(const ByteArray& value) const;
    virtual void parseKeyUsage(const ByteArray& value);
    virtual void parseKeyVersion(const ByteArray& value);
    virtual void checkKeyNumber(const ByteArray& value) const;
    virtual void parsePublicExponent(const ByteArray& value, uint32_t& position);
    virtual void parseModulus(const ByteArray& value, uint32_t& position);
    virtual void parsePrivateKey(const ByteArray& value, uint32_t& position,
                                 const ByteArray& cipherKey);

    virtual ByteArray encodeRfu() const;
    virtual ByteArray encodeKeyUsage() const;
    virtual ByteArray encodeKeyVersion() const;
    virtual ByteArray encodeKeyNumber() const;
    virtual ByteArray encodePublicExponent() const;
    virtual ByteArray encodeModulus() const;
    virtual ByteArray encodePrivateKey(const ByteArray& cipherKey) const;

private:
    uint16_t keyNumber_;
    unsigned char keyUsage_ = kUsageNotSet;
    uint32_t keyVersion_ = 0;
    ByteArray publicExponent_;
    ByteArray modulus_;
    RsaPrivateKey privateKey_;
};

} // namespace SecurityApi
