#pragma once

#include "Common/Values/ByteArray.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

namespace SecurityApi {

class OpensslRsaPtr;

// Holder of one parsed OpenSSL X.509 certificate, or of none. OpenSSL counts
// the references to a certificate: every holder owns one and gives it back
// when it is destroyed or handed another certificate, so copies are cheap
// and share the parsed certificate.
class X509CertificatePtr {
public:
    X509CertificatePtr() noexcept = default;
    // Takes a reference of its own; the caller keeps its reference.
    explicit X509CertificatePtr(X509* certificate) noexcept;
    X509CertificatePtr(const X509CertificatePtr& other) noexcept;
    X509CertificatePtr(X509CertificatePtr&& other) noexcept;
    X509CertificatePtr& operator=(const X509CertificatePtr& other) noexcept;
    X509CertificatePtr& operator=(X509CertificatePtr&& other) noexcept;
    ~X509CertificatePtr();

    // Takes a reference on `certificate` (which may be null) and gives up the
    // one held before. Handing in the held certificate keeps it.
    void reset(X509* certificate = nullptr) noexcept;

    X509* get() const noexcept { return certificate_; }
    bool isNull() const noexcept { return certificate_ == nullptr; }

    // The certificate parsed from its DER encoding; SimpleException
    // "Invalid certificate data" when OpenSSL refuses the bytes.
    static X509CertificatePtr fromDer(const ByteArray& der);
    // The DER encoding; empty when no certificate is held.
    ByteArray toDer() const;

    // The value bytes of the first subject (issuer) name entry with this NID;
    // empty when there is none.
    std::string getSubjectEntry(int nid) const;
    std::string getIssuerEntry(int nid) const;

    // True exactly when the certificate holds an RSA public key with the
    // modulus and public exponent of `key`; false for a certificate without
    // an RSA key or a key that is not RSA.
    bool matchesPublicKey(const EVP_PKEY* key) const;
    bool matchesPublicKey(const OpensslRsaPtr& key) const;

private:
    X509* certificate_ = nullptr;
};

} // namespace SecurityApi
