#pragma once

#include "CardCommon/TlvElement.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// One public key of a bank in an RDH-1 key file, the 300-byte F5 value:
// country code and bank code of its bank (blank-padded), key version, key
// number, key kind (0 bank signing key, 1 bank cipher key), name, and
// modulus and exponent zero-padded on the left to 128 bytes each. Replaced
// as a whole, never changed.
class Rdh1DiskFileBankKey {
public:
    static constexpr uint32_t kValueLength = 300;
    static constexpr uint32_t kCountryCodeWidth = 3;
    static constexpr uint32_t kBankCodeWidth = 8;
    static constexpr uint32_t kNameWidth = 30;
    static constexpr uint32_t kNumberWidth = 128;

    Rdh1DiskFileBankKey();
    // Texts padded with blanks, modulus and exponent with leading zero bytes
    // (ParameterException 51 when longer than their field). Key type 1 or 2,
    // else ParameterException 13.
    Rdh1DiskFileBankKey(const ByteArray& countryCode, const ByteArray& bankCode,
                        unsigned char keyNumber, unsigned char keyVersion, int32_t keyType,
                        const ByteArray& name, const ByteArray& modulus, const ByteArray& exponent);
    Rdh1DiskFileBankKey(const Rdh1DiskFileBankKey&) = default;
    Rdh1DiskFileBankKey& operator=(const Rdh1DiskFileBankKey&) = default;
    virtual ~Rdh1DiskFileBankKey();

    // TagNotFoundException 502 unless the tag begins with F5;
    // ParameterException 52, 53 or 54 for a value too short for a field. The
    // kind is not checked here.
    virtual void decode(const TlvElement& element);
    virtual ByteArray getCountryCode() const { return countryCode_; }
    virtual ByteArray getBankCode() const { return bankCode_; }
    virtual unsigned char getKeyVersion() const { return keyVersion_; }
    virtual unsigned char getKeyNumber() const { return keyNumber_; }
    // Key type 1 for kind 0, 2 for kind 1; SecurityFileException 370 for any
    // other kind.
    virtual int32_t getKeyType() const;
    virtual ByteArray getName() const { return name_; }
    virtual ByteArray getModulus() const { return modulus_; }
    virtual ByteArray getExponent() const { return exponent_; }
    // The fields as stored, one after the other.
    virtual ByteArray encode() const;

    unsigned char getKeyKind() const { return keyKind_; }

private:
    TlvElement element_;
    ByteArray countryCode_;
    ByteArray bankCode_;
    unsigned char keyVersion_ = 0;
    unsigned char keyNumber_ = 0;
    unsigned char keyKind_ = 0;
    ByteArray name_;
    ByteArray modulus_;
    ByteArray exponent_;
};

} // namespace SecurityApi
