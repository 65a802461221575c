/*
 * Manages one counted reference to an OpenSSL certificate and reads from it: DER in and out, name
 * entries, and a comparison of its RSA key with another. A non-null pointer stands for exactly one
 * reference that this object must give back. Copying goes through reset, which takes a further
 * reference; moving and parsing take over an existing one without counting up. The queries answer
 * an empty holder with an empty value or false instead of an exception.
 */
#include "Common/Crypto/X509CertificatePtr.h"

#include "Common/Crypto/OpensslRsaPtr.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>

#include <memory>
#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/X509CertificatePtr"};

struct BioDeleter {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

struct BnDeleter {
    void operator()(BIGNUM* bn) const noexcept { BN_free(bn); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;

// Searching from -1 starts at the first entry. The bytes come back in the ASN.1 string's own
// encoding without conversion, so a BMPString gives two bytes per character.
std::string firstEntry(const X509_NAME* name, int nid)
{
    if (name == nullptr) {
        return {};
    }
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) {
        return {};
    }
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    if (value == nullptr) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                       static_cast<size_t>(ASN1_STRING_length(value)));
}

// OpenSSL allocates the number because value starts as null; the returned BnPtr owns it.
BnPtr rsaParameter(const EVP_PKEY* key, const char* name)
{
    BIGNUM* value = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &value) != 1) {
        ERR_clear_error();
        return nullptr;
    }
    return BnPtr(value);
}

// Compares with the plain RSA id, so a key of type RSA-PSS does not count as RSA here.
bool isRsa(const EVP_PKEY* key)
{
    return key != nullptr && EVP_PKEY_get_id(key) == EVP_PKEY_RSA;
}

} // namespace

X509CertificatePtr::X509CertificatePtr(X509* certificate) noexcept
{
    reset(certificate);
}

X509CertificatePtr::X509CertificatePtr(const X509CertificatePtr& other) noexcept
{
    reset(other.certificate_);
}

// Takes the pointer over and leaves the other holder empty, so the reference count does not
// change.
X509CertificatePtr::X509CertificatePtr(X509CertificatePtr&& other) noexcept
    : certificate_(std::exchange(other.certificate_, nullptr))
{
}

X509CertificatePtr& X509CertificatePtr::operator=(const X509CertificatePtr& other) noexcept
{
    reset(other.certificate_);
    return *this;
}

X509CertificatePtr& X509CertificatePtr::operator=(X509CertificatePtr&& other) noexcept
{
    if (this != &other) {
        // The inner exchange empties the other holder, the outer one stores its pointer, and the
        // reference held before is freed last.
        X509_free(std::exchange(certificate_, std::exchange(other.certificate_, nullptr)));
    }
    return *this;
}

X509CertificatePtr::~X509CertificatePtr()
{
    X509_free(certificate_);
}

void X509CertificatePtr::reset(X509* certificate) noexcept
{
    // The new reference first: handing in the held certificate must not
    // free it on the way.
    if (certificate != nullptr) {
        X509_up_ref(certificate);
    }
    X509_free(std::exchange(certificate_, certificate));
}

X509CertificatePtr X509CertificatePtr::fromDer(const ByteArray& der)
{
    // An empty array is parsed from this dummy byte with length 0, so it ends in the exception
    // below like other bad data.
    static const unsigned char none = 0;
    BioPtr bio(BIO_new_mem_buf(der.empty() ? &none : der.get(), static_cast<int>(der.size())));
    X509* parsed = bio ? d2i_X509_bio(bio.get(), nullptr) : nullptr;
    if (parsed == nullptr) {
        ERR_clear_error();
        raise<SimpleException>(kSource, "Invalid certificate data");
    }
    // Filled directly, because the constructor or reset would add a second reference that nobody
    // gives back.
    X509CertificatePtr holder;
    holder.certificate_ = parsed; // adopts the reference d2i made
    return holder;
}

ByteArray X509CertificatePtr::toDer() const
{
    if (certificate_ == nullptr) {
        return {};
    }
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || i2d_X509_bio(bio.get(), certificate_) != 1) {
        ERR_clear_error();
        return {};
    }
    const unsigned char* data = nullptr;
    // data points into memory the BIO owns and is valid only while bio lives.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return length > 0 ? ByteArray(data, static_cast<uint32_t>(length)) : ByteArray();
}

std::string X509CertificatePtr::getSubjectEntry(int nid) const
{
    return certificate_ == nullptr ? std::string()
                                   : firstEntry(X509_get_subject_name(certificate_), nid);
}

std::string X509CertificatePtr::getIssuerEntry(int nid) const
{
    return certificate_ == nullptr ? std::string()
                                   : firstEntry(X509_get_issuer_name(certificate_), nid);
}

bool X509CertificatePtr::matchesPublicKey(const EVP_PKEY* key) const
{
    if (certificate_ == nullptr || !isRsa(key)) {
        return false;
    }
    // Borrowed from the certificate, so not freed here; it is null for a key OpenSSL cannot
    // decode, which isRsa turns into false.
    const EVP_PKEY* own = X509_get0_pubkey(certificate_);
    if (!isRsa(own)) {
        ERR_clear_error();
        return false;
    }
    const BnPtr ownModulus = rsaParameter(own, OSSL_PKEY_PARAM_RSA_N);
    const BnPtr ownExponent = rsaParameter(own, OSSL_PKEY_PARAM_RSA_E);
    const BnPtr modulus = rsaParameter(key, OSSL_PKEY_PARAM_RSA_N);
    const BnPtr exponent = rsaParameter(key, OSSL_PKEY_PARAM_RSA_E);
    // A parameter that could not be read makes the match false, so two failed reads do not count
    // as equal.
    return ownModulus && ownExponent && modulus && exponent &&
           BN_cmp(ownModulus.get(), modulus.get()) == 0 &&
           BN_cmp(ownExponent.get(), exponent.get()) == 0;
}

bool X509CertificatePtr::matchesPublicKey(const OpensslRsaPtr& key) const
{
    return matchesPublicKey(key.get());
}

} // namespace SecurityApi
