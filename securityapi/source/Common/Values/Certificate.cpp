/*
 * Turns a stored certificate into the RSA key that the RSA operations take. The constructor only
 * copies type text and bytes, so bad data shows up first in getPublicKey, which parses afresh on
 * every call. There the DER bytes become an X509, then an EVP_PKEY, then two big numbers, each
 * owned by a smart pointer so that a throw part-way leaks nothing.
 */
#include "Common/Values/Certificate.h"

#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/SecurityApiConstants.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/Certificate"};

struct X509Deleter {
    void operator()(X509* certificate) const noexcept { X509_free(certificate); }
};
struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct BnDeleter {
    void operator()(BIGNUM* bn) const noexcept { BN_free(bn); }
};

[[noreturn]] void
notACertificate(SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    // OpenSSL keeps failures in a per-thread queue; entries left there could be taken for the
    // failure of a later, unrelated call.
    ERR_clear_error();
    raise<ContentException>({kSource, where}, MessageId::Missing0x300x82BeginningCertificate);
}

// A key parameter as a big-endian string of exactly (bits + 7) / 8 bytes.
ByteArray rsaParameter(const EVP_PKEY* key, const char* name,
                       SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    BIGNUM* raw = nullptr;
    // Given a null pointer, OpenSSL allocates the BIGNUM itself and the caller must free it.
    if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) {
        notACertificate(where);
    }
    const std::unique_ptr<BIGNUM, BnDeleter> value(raw);
    // The usual exponent 65537 has 17 bits and so gives three bytes, 01 00 01.
    ByteArray bytes(static_cast<uint32_t>(BN_num_bytes(value.get())), 0);
    if (!bytes.empty()) {
        BN_bn2bin(value.get(), bytes.get());
    }
    return bytes;
}

} // namespace

Certificate::Certificate(const std::string& type, const ByteArray& data) : data_(data), type_(type)
{
}

Certificate::~Certificate() = default;

std::string Certificate::getType() const
{
    return type_;
}

ByteArray Certificate::getData() const
{
    return data_;
}

RsaPublicKey Certificate::getPublicKey() const
{
    if (type_ != Constants::X509CertificateType) {
        raise<NotSupportedException>(kSource, "Only X.509 certificates carry a public key.");
    }
    // d2i_X509 advances the pointer it is given, hence the local copy.
    const unsigned char* cursor = data_.get();
    const std::unique_ptr<X509, X509Deleter> certificate(
        cursor == nullptr ? nullptr : d2i_X509(nullptr, &cursor, static_cast<long>(data_.size())));
    if (!certificate) {
        notACertificate();
    }
    // X509_get_pubkey returns a reference of its own, which must be freed apart from the
    // certificate.
    const std::unique_ptr<EVP_PKEY, PkeyDeleter> key(X509_get_pubkey(certificate.get()));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_RSA) {
        notACertificate();
    }
    const ByteArray modulus = rsaParameter(key.get(), OSSL_PKEY_PARAM_RSA_N);
    const ByteArray exponent = rsaParameter(key.get(), OSSL_PKEY_PARAM_RSA_E);
    return RsaPublicKey(modulus, exponent);
}

} // namespace SecurityApi
