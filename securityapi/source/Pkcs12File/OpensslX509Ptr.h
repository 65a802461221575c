#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Pkcs12File/Pkcs12RsaPublicKey.h"

#include <openssl/x509.h>

namespace SecurityApi {

// Owns one parsed X.509 certificate.
class OpensslX509Ptr {
public:
    // Parses the DER bytes; SimpleException "Invalid certificate data" when
    // they are no certificate.
    explicit OpensslX509Ptr(const ByteArray& der);
    OpensslX509Ptr(const OpensslX509Ptr&) = delete;
    OpensslX509Ptr& operator=(const OpensslX509Ptr&) = delete;
    ~OpensslX509Ptr();

    X509* get() const noexcept { return certificate_; }
    // Whether the certificate's public key is an RSA key.
    bool hasRsaPublicKey() const;
    // The certificate's RSA key; an empty holder when it has none.
    HeapObjectPtr<Pkcs12RsaPublicKey> getRsaPublicKey() const;

private:
    X509* certificate_ = nullptr;
};

} // namespace SecurityApi
