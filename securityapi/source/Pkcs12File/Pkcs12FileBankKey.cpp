/*
 * Keeps a bank's RSA public key together with the names around it and turns both into an X.509
 * certificate and back. Reading a certificate fills the fields and caches it as unmodified. The
 * setters change a field and mark the key modified, which makes the cached certificate stale. The
 * next request for the certificate then builds one from the current fields and clears the mark.
 * The subject entries written while building are the ones read back, so both sides must change
 * together.
 */
#include "Pkcs12File/Pkcs12FileBankKey.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Pkcs12File/X509CertificateFactory.h"
#include "Pkcs12File/X509Name.h"

#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <cstdio>
#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/Pkcs12FileBankKey"};
constexpr int32_t kBankKeyValidityYears = 100;

// Used on both ways a usage enters a key, the constructor and the certificate. There is no setter
// for the usage, so it stays 1 or 2 afterwards.
bool isBankKeyUsage(int32_t usage) noexcept
{
    return usage == 1 || usage == 2;
}

} // namespace

Pkcs12FileBankKey::Pkcs12FileBankKey() = default;

// Starts as modified, so the first request for a certificate builds one. Version and number go
// through unsigned before they are cut to 16 bits, so -1 becomes 65535.
Pkcs12FileBankKey::Pkcs12FileBankKey(const ByteArray& countryCode, const ByteArray& bankCode,
                                     int32_t keyUsage, int32_t keyVersion, int32_t keyNumber,
                                     const ByteArray& keyName, const ByteArray& modulus,
                                     const ByteArray& exponent, const ByteArray& userId)
    : countryCode_(countryCode), bankCode_(bankCode), keyUsage_(keyUsage),
      keyVersion_(static_cast<uint32_t>(keyVersion) & 0xFFFFu),
      keyNumber_(static_cast<uint32_t>(keyNumber) & 0xFFFFu), keyName_(keyName), modulus_(modulus),
      exponent_(exponent), userId_(userId), modified_(true)
{
    if (!isBankKeyUsage(keyUsage)) {
        raise<ParameterException>(kSource, MessageId::OnlyBankKeysPermitted);
    }
}

Pkcs12FileBankKey::~Pkcs12FileBankKey() = default;

void Pkcs12FileBankKey::setFromCertificate(const X509CertificatePtr& certificate)
{
    const std::string locality = certificate.getSubjectEntry(NID_localityName);
    int usage = 0;
    int number = 0;
    int version = 0;
    // The blanks in the format also match no blank at all, so "2x1x3" gives usage 2, number 1 and
    // version 3. Parts that cannot be read keep their 0: text without a leading number leaves
    // usage 0 and is refused below, while a plain "2" passes with number and version 0.
    std::sscanf(locality.c_str(), "%d x %d x %d", &usage, &number, &version);
    if (!isBankKeyUsage(usage)) {
        raise<ParameterException>(kSource, MessageId::OnlyBankKeysPermitted);
    }
    // The pointer still belongs to the certificate, so it is not freed here. Any key type but RSA
    // is refused, since only a modulus and an exponent can be stored.
    const EVP_PKEY* key = certificate.isNull() ? nullptr : X509_get0_pubkey(certificate.get());
    if (key == nullptr || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        // Empties OpenSSL's error queue for this thread, so that a later call does not report
        // errors left over from this one.
        ERR_clear_error();
        raise<SecurityFileException>(kSource, MessageId::ErrorReadingPkcs12SecurityFile,
                                     "X509_get0_pubkey");
    }
    const Pkcs12RsaPublicKey publicKey(const_cast<EVP_PKEY*>(key));
    // Both values are read into locals before the first field is assigned, so a failure here
    // leaves the key as it was.
    ByteArray modulus = publicKey.getModulus();
    ByteArray exponent = publicKey.getExponent();

    countryCode_ = ByteArray(certificate.getSubjectEntry(NID_countryName));
    bankCode_ = ByteArray(certificate.getSubjectEntry(NID_commonName));
    keyName_ = ByteArray(certificate.getSubjectEntry(NID_givenName));
    userId_ = ByteArray(certificate.getSubjectEntry(NID_surname));
    keyUsage_ = usage;
    keyNumber_ = static_cast<uint32_t>(number) & 0xFFFFu;
    keyVersion_ = static_cast<uint32_t>(version) & 0xFFFFu;
    modulus_ = std::move(modulus);
    exponent_ = std::move(exponent);
    certificate_ = certificate;
    // The fields now match the certificate just kept, so it can be handed out again without a
    // rebuild.
    modified_ = false;
}

ByteArray Pkcs12FileBankKey::getCountryCode() const
{
    return countryCode_;
}

ByteArray Pkcs12FileBankKey::getBankCode() const
{
    return bankCode_;
}

// The cast loses nothing, because the constructor, the setter and the certificate reader all cut
// the value to 16 bits.
uint16_t Pkcs12FileBankKey::getKeyVersion() const
{
    return static_cast<uint16_t>(keyVersion_);
}

uint16_t Pkcs12FileBankKey::getKeyNumber() const
{
    return static_cast<uint16_t>(keyNumber_);
}

int32_t Pkcs12FileBankKey::getKeyUsage() const
{
    return keyUsage_;
}

ByteArray Pkcs12FileBankKey::getKeyName() const
{
    return keyName_;
}

ByteArray Pkcs12FileBankKey::getModulus() const
{
    return modulus_;
}

ByteArray Pkcs12FileBankKey::getExponent() const
{
    return exponent_;
}

ByteArray Pkcs12FileBankKey::getUserId() const
{
    return userId_;
}

// Like the other setters, marks the key modified even when the value is the same. Callers who want
// to keep the certificate must compare first.
void Pkcs12FileBankKey::setCountryCode(const ByteArray& value)
{
    countryCode_ = value;
    modified_ = true;
}

void Pkcs12FileBankKey::setBankCode(const ByteArray& value)
{
    bankCode_ = value;
    modified_ = true;
}

void Pkcs12FileBankKey::setKeyVersion(uint32_t value)
{
    // Higher bits are dropped: 65537 is stored as 1.
    keyVersion_ = value & 0xFFFFu;
    modified_ = true;
}

void Pkcs12FileBankKey::setKeyNumber(uint32_t value)
{
    keyNumber_ = value & 0xFFFFu;
    modified_ = true;
}

void Pkcs12FileBankKey::setModulus(const ByteArray& value)
{
    modulus_ = value;
    modified_ = true;
}

void Pkcs12FileBankKey::setExponent(const ByteArray& value)
{
    exponent_ = value;
    modified_ = true;
}

void Pkcs12FileBankKey::setUserId(const ByteArray& value)
{
    userId_ = value;
    modified_ = true;
}

X509CertificatePtr Pkcs12FileBankKey::getCertificate(const std::string& issuerName,
                                                     const std::string& issuerEmail,
                                                     const Pkcs12RsaPrivateKey& issuerKey)
{
    // A default-constructed key is unmodified but has no certificate, hence the second test. When
    // neither holds, the cached certificate is returned and the issuer arguments are not looked
    // at.
    if (modified_ || certificate_.isNull()) {
        buildCertificate(issuerName, issuerEmail, issuerKey);
    }
    return certificate_;
}

void Pkcs12FileBankKey::buildCertificate(const std::string& issuerName,
                                         const std::string& issuerEmail,
                                         const Pkcs12RsaPrivateKey& issuerKey)
{
    const auto subject = makeHeapObject<X509Name>();
    // The number comes before the version, in the order the reader expects: usage 2, number 1 and
    // version 3 give "2x1x3".
    const std::string usageNumberVersion = std::to_string(keyUsage_) + "x" +
                                           std::to_string(keyNumber_) + "x" +
                                           std::to_string(keyVersion_);
    // The bank code goes into the common name, the user id into the surname and the key name into
    // the given name. setFromCertificate relies on this mapping.
    subject->addEntry(NID_countryName, countryCode_.toStdString(), V_ASN1_IA5STRING);
    subject->addEntry(NID_givenName, keyName_.toStdString(), V_ASN1_IA5STRING);
    subject->addEntry(NID_localityName, usageNumberVersion, V_ASN1_IA5STRING);
    subject->addEntry(NID_commonName, bankCode_.toStdString(), V_ASN1_IA5STRING);
    subject->addEntry(NID_surname, userId_.toStdString(), V_ASN1_IA5STRING);

    const auto issuer = makeHeapObject<X509Name>();
    if (!issuerName.empty()) {
        issuer->addEntry(NID_commonName, issuerName, V_ASN1_PRINTABLESTRING);
    }
    if (!issuerEmail.empty()) {
        issuer->addEntry(NID_pkcs9_emailAddress, issuerEmail, V_ASN1_IA5STRING);
    }

    const auto factory = makeHeapObject<X509CertificateFactory>();
    factory->setBasicConstraints(false, 1);
    factory->digest = OpensslDigest(OpensslDigest::kSha1);
    factory->signingKey.assign(issuerKey);
    factory->issuerName = issuer;
    factory->publicKey.assign(*Pkcs12RsaPublicKey::create(exponent_, modulus_));
    factory->subjectName = subject;
    factory->hasNotBefore = true;
    factory->notBefore = DateTime::now();
    factory->hasNotAfter = true;
    // Counted from the stored start instead of a second clock reading, so the span is exactly the
    // given number of years.
    factory->notAfter = factory->notBefore.yearsLater(kBankKeyValidityYears);
    // X.509 counts versions from zero, so 2 means version 3, the one that permits extensions.
    factory->version = 2;
    certificate_ = factory->build(false);
    // Reached only when the build succeeded. After an exception the key stays as it was, and a
    // modified one tries again at the next request.
    modified_ = false;
}

} // namespace SecurityApi
