/*
 * Parses a DER certificate and hands out its RSA public key. A failed parse throws, so a
 * constructed object holds a certificate. Both key queries look at the key inside it and clear
 * OpenSSL's queue when it cannot be read.
 */
#include "Pkcs12File/OpensslX509Ptr.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Pkcs12File/OpensslBioPtr.h"

#include <openssl/err.h>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/OpensslX509Ptr"};

// RSA-PSS keys are RSA keys with a restricted use; both carry n and e.
bool isRsaKey(const EVP_PKEY* key) noexcept
{
    const int id = EVP_PKEY_get_base_id(key);
    return id == EVP_PKEY_RSA || id == EVP_PKEY_RSA_PSS;
}

} // namespace

OpensslX509Ptr::OpensslX509Ptr(const ByteArray& der)
{
    OpensslBioPtr bio;
    bio.assign(der);
    certificate_ = d2i_X509_bio(bio.get(), nullptr);
    if (certificate_ == nullptr) {
        // Cleared so that a later check of the queue does not blame another operation for this
        // parse.
        ERR_clear_error();
        raise<SimpleException>(kSource, "Invalid certificate data");
    }
}

OpensslX509Ptr::~OpensslX509Ptr()
{
    X509_free(certificate_);
}

bool OpensslX509Ptr::hasRsaPublicKey() const
{
    const EVP_PKEY* key = certificate_ == nullptr ? nullptr : X509_get0_pubkey(certificate_);
    if (key == nullptr) {
        ERR_clear_error();
        return false;
    }
    return isRsaKey(key);
}

HeapObjectPtr<Pkcs12RsaPublicKey> OpensslX509Ptr::getRsaPublicKey() const
{
    // X509_get0_pubkey lends the certificate's key without a new reference, so it must not be
    // freed here.
    EVP_PKEY* key = certificate_ == nullptr ? nullptr : X509_get0_pubkey(certificate_);
    if (key == nullptr || !isRsaKey(key)) {
        ERR_clear_error();
        return makeHeapObject<Pkcs12RsaPublicKey>();
    }
    return makeHeapObject<Pkcs12RsaPublicKey>(key);
}

} // namespace SecurityApi
