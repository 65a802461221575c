#pragma once

#include "Common/Crypto/X509CertificatePtr.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Values/ByteArray.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// One public key of a bank as a PKCS#12 key file keeps it: an X.509
// certificate issued with the deployment's issuer key, whose subject names
// the bank access (country code, bank code, user id), the usage, number and
// version ("2x1x3") and the key's name.
class Pkcs12FileBankKey : public HeapObject {
public:
    // Empty byte strings, usage 1, number and version 0, no certificate.
    Pkcs12FileBankKey();
    // A changed key without certificate. ParameterException (message 13)
    // for a usage other than 1 (signature) or 2 (encryption).
    Pkcs12FileBankKey(const ByteArray& countryCode, const ByteArray& bankCode, int32_t keyUsage,
                      int32_t keyVersion, int32_t keyNumber, const ByteArray& keyName,
                      const ByteArray& modulus, const ByteArray& exponent, const ByteArray& userId);
    Pkcs12FileBankKey(const Pkcs12FileBankKey&) = delete;
    Pkcs12FileBankKey& operator=(const Pkcs12FileBankKey&) = delete;
    ~Pkcs12FileBankKey() override;

    // Takes every value from a bank certificate and keeps it. A locality
    // entry that does not start with usage 1 or 2 raises ParameterException
    // (message 13) and leaves the key as it was.
    virtual void setFromCertificate(const X509CertificatePtr& certificate);
    virtual ByteArray getCountryCode() const;
    virtual ByteArray getBankCode() const;
    virtual uint16_t getKeyVersion() const;
    virtual uint16_t getKeyNumber() const;
    virtual int32_t getKeyUsage() const;
    virtual ByteArray getKeyName() const;
    virtual ByteArray getModulus() const;
    virtual ByteArray getExponent() const;
    virtual ByteArray getUserId() const;
    virtual void setCountryCode(const ByteArray& value);
    virtual void setBankCode(const ByteArray& value);
    // Keep the low 16 bits.
    virtual void setKeyVersion(uint32_t value);
    virtual void setKeyNumber(uint32_t value);
    virtual void setModulus(const ByteArray& value);
    virtual void setExponent(const ByteArray& value);
    virtual void setUserId(const ByteArray& value);
    // The key's certificate, built anew (SHA-1, valid for 100 years from now)
    // when a value changed or there is none yet.
    virtual X509CertificatePtr getCertificate(const std::string& issuerName,
                                              const std::string& issuerEmail,
                                              const Pkcs12RsaPrivateKey& issuerKey);

    bool isModified() const noexcept { return modified_; }

private:
    void buildCertificate(const std::string& issuerName, const std::string& issuerEmail,
                          const Pkcs12RsaPrivateKey& issuerKey);

    ByteArray countryCode_;
    ByteArray bankCode_;
    int32_t keyUsage_ = 1;
    uint32_t keyVersion_ = 0;
    uint32_t keyNumber_ = 0;
    ByteArray keyName_;
    ByteArray modulus_;
    ByteArray exponent_;
    ByteArray userId_;
    bool modified_ = false;
    X509CertificatePtr certificate_;
};

} // namespace SecurityApi
