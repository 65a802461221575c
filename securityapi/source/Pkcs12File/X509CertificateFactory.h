#pragma once

#include "Common/Crypto/X509CertificatePtr.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Pkcs12File/Asn1Integer.h"
#include "Pkcs12File/DateTime.h"
#include "Pkcs12File/OpensslDigest.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"
#include "Pkcs12File/Pkcs12RsaPublicKey.h"
#include "Pkcs12File/X509Name.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// The settings of one X.509 certificate, filled by the caller and built
// through OpenSSL: the self-made certificates of new key files and the
// certificates that carry bank keys in a key file.
class X509CertificateFactory : public HeapObject {
public:
    // Key-usage bits (OpenSSL's values); 0 means no key-usage extension.
    static constexpr uint32_t kDigitalSignature = 0x80;
    static constexpr uint32_t kNonRepudiation = 0x40;
    static constexpr uint32_t kKeyEncipherment = 0x20;
    static constexpr uint32_t kDataEncipherment = 0x10;
    static constexpr uint32_t kKeyAgreement = 0x08;
    static constexpr uint32_t kKeyCertSign = 0x04;
    static constexpr uint32_t kCrlSign = 0x02;
    static constexpr uint32_t kEncipherOnly = 0x01;
    static constexpr uint32_t kDecipherOnly = 0x8000;

    // Runs the process-wide OpenSSL set-up when it has not yet run.
    X509CertificateFactory();
    ~X509CertificateFactory() override;

    void setBasicConstraints(bool ca, int32_t pathLengthConstraint);
    // Keeps a new key made of the modulus and exponent of `key` alone, so
    // that a private key handed in never reaches the certificate.
    void setPublicKey(const Pkcs12RsaPublicKey& key);

    // Builds the certificate. With `keyIdentifiersFirst` the authority and
    // subject key identifiers come before the other extensions, else after
    // them. Without a serial number one is derived from the unsigned
    // encoding, so identical settings give identical serials; without a
    // signing key the certificate stays unsigned. OpenSSL failures raise
    // SecurityFileException (message 383, or 238 for a refusal without a
    // reason).
    X509CertificatePtr build(bool keyIdentifiersFirst);

    int32_t version = 2;
    HeapObjectPtr<X509Name> subjectName;
    HeapObjectPtr<Asn1Integer> serialNumber;
    HeapObjectPtr<X509Name> issuerName;
    // Validity in local time; written in UTC as GeneralizedTime.
    bool hasNotBefore = false;
    DateTime notBefore;
    bool hasNotAfter = false;
    DateTime notAfter;
    Pkcs12RsaPublicKey publicKey;
    uint32_t keyUsage = 0;
    bool hasBasicConstraints = false;
    bool isCa = false;
    HeapObjectPtr<Asn1Integer> pathLength;
    bool hasEmailAltName = false;
    std::string emailAltName;
    Pkcs12RsaPrivateKey signingKey;
    // The key whose public part names the issuer's key identifier; the
    // signing key when empty.
    Pkcs12RsaPrivateKey authorityKey;
    OpensslDigest digest;
};

} // namespace SecurityApi
