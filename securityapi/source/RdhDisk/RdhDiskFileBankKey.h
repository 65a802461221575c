#pragma once

#include "Common/Values/ByteArray.h"
#include "RdhDisk/RdhTlvCodec.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// A bank's public key in an RDH key file: the D6 53 record, naming its bank
// by country code and bank code. Texts are kept at their width exactly as
// stored; numbers are stored least significant byte first.
class RdhDiskFileBankKey {
public:
    static constexpr uint32_t kCountryCodeWidth = 3;
    static constexpr uint32_t kBankCodeWidth = 30;
    static constexpr uint32_t kKeyNameWidth = 30;

    // Empty; filled by parse.
    RdhDiskFileBankKey() = default;
    // Texts padded with blanks to their width (ParameterException 51 when
    // longer). Key type 1 (bank signing key) or 2 (bank encryption key),
    // else ParameterException 13.
    RdhDiskFileBankKey(const std::string& countryCode, const std::string& bankCode, int32_t keyType,
                       uint16_t keyVersion, uint16_t keyNumber, const std::string& keyName,
                       const ByteArray& modulus, const ByteArray& exponent);
    RdhDiskFileBankKey(const RdhDiskFileBankKey&) = default;
    RdhDiskFileBankKey& operator=(const RdhDiskFileBankKey&) = default;
    virtual ~RdhDiskFileBankKey();

    // TagNotFoundException 502 for another tag; InitMediaException 393 for a
    // reserved byte other than 0x02, 291 for a kind other than 0 or 1; a
    // value too short for a field raises ParameterException. Bytes after the
    // exponent are ignored.
    virtual void parse(const RdhTlvCodec::Element& element);
    virtual ByteArray getCountryCode() const;
    virtual ByteArray getBankCode() const;
    virtual uint16_t getKeyVersion() const;
    virtual uint16_t getKeyNumber() const;
    // 1 for a signing key, 2 for an encryption key; SecurityFileException 370
    // for a record that holds no known kind.
    virtual int32_t getKeyType() const;
    virtual ByteArray getKeyName() const;
    virtual ByteArray getModulus() const;
    virtual ByteArray getExponent() const;
    // The D6 53 value. ParameterException for a modulus or exponent of 65536
    // bytes or more, which its length field cannot hold.
    virtual ByteArray encode() const;

protected:
    virtual void parseCountryCode(const RdhTlvCodec::Element& element);
    virtual void parseBankCode(const RdhTlvCodec::Element& element);
    virtual void checkRfu(const RdhTlvCodec::Element& element) const;
    virtual void parseKeyKind(const RdhTlvCodec::Element& element);
    virtual void parseKeyVersion(const RdhTlvCodec::Element& element);
    virtual void parseKeyNumber(const RdhTlvCodec::Element& element);
    virtual void parseKeyName(const RdhTlvCodec::Element& element);
    virtual void parseModulusAndExponent(const RdhTlvCodec::Element& element);

    virtual ByteArray encodeCountryCode() const;
    virtual ByteArray encodeBankCode() const;
    virtual ByteArray encodeRfu() const;
    virtual ByteArray encodeKeyVersion() const;
    virtual ByteArray encodeKeyNumber() const;
    virtual ByteArray encodeKeyKind() const;
    virtual ByteArray encodeKeyName() const;
    virtual ByteArray encodeModulus() const;
    virtual ByteArray encodeExponent() const;

private:
    static constexpr unsigned char kKindNotSet = 0xFF;

    ByteArray countryCode_;
    ByteArray bankCode_;
    unsigned char keyKind_ = kKindNotSet;
    uint16_t keyVersion_ = 0;
    uint16_t keyNumber_ = 0;
    ByteArray keyName_;
    ByteArray modulus_;
    ByteArray exponent_;
};

} // namespace SecurityApi
