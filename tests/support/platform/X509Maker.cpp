/*
 * Builds X.509 certificates for tests with OpenSSL and returns them as DER bytes. The longer
 * makeCertificateDer() fills in the fixed fields, adds the names and, for an authority, the
 * extensions, and signs last, since the signature covers all that came before. The same key and
 * name for subject and issuer give a self-signed certificate; different ones let a test build a
 * chain.
 */
#include "support/X509Maker.h"

#include <openssl/crypto.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace ZsTest {

namespace {

struct X509Deleter {
    void operator()(X509* certificate) const noexcept { X509_free(certificate); }
};

void addEntries(X509_NAME* name, const NameEntries& entries)
{
    for (const auto& [nid, value] : entries) {
        // The -1 appends the entry and the 0 gives it a name component of its own, so the order of
        // `entries` is the order in the certificate.
        if (X509_NAME_add_entry_by_NID(name, nid, MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(value.data()),
                                       static_cast<int>(value.size()), -1, 0) != 1) {
            failOpenssl("certificate name entry");
        }
    }
}

void addExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate stands for both issuer and subject, and there is no configuration database,
    // so `value` must be complete in itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    // X509_add_ext() stores a copy, so the extension is freed here on success as well as on
    // failure; freeing null does nothing.
    if (extension == nullptr || X509_add_ext(certificate, extension, -1) != 1) {
        X509_EXTENSION_free(extension);
        failOpenssl("certificate extension");
    }
    X509_EXTENSION_free(extension);
}

} // namespace

EvpPkeyPtr makeEcTestKey()
{
    EvpPkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) {
        failOpenssl("EC key");
    }
    return key;
}

std::string makeCertificateDer(EVP_PKEY* subjectKey, const NameEntries& subject,
                               EVP_PKEY* issuerKey, const NameEntries& issuer)
{
    // The default terms give serial 1, a validity of 365 * 24 * 3600 = 31,536,000 seconds and no
    // extensions.
    return makeCertificateDer(subjectKey, subject, issuerKey, issuer, CertificateTerms{});
}

std::string makeCertificateDer(EVP_PKEY* subjectKey, const NameEntries& subject,
                               EVP_PKEY* issuerKey, const NameEntries& issuer,
                               const CertificateTerms& terms)
{
    std::unique_ptr<X509, X509Deleter> certificate(X509_new());
    // Versions count from zero in the encoding, so 2 means v3, the version that allows extensions.
    if (!certificate || X509_set_version(certificate.get(), 2) != 1 ||
        ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), terms.serial) != 1 ||
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), terms.notBeforeSeconds) ==
            nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), terms.notAfterSeconds) == nullptr ||
        X509_set_pubkey(certificate.get(), subjectKey) != 1) {
        failOpenssl("certificate fields");
    }
    // The getters give the certificate's own name objects, so the entries are added in place and
    // nothing has to be set back or freed.
    addEntries(X509_get_subject_name(certificate.get()), subject);
    addEntries(X509_get_issuer_name(certificate.get()), issuer);
    if (terms.authority) {
        addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Returns the signature's length on success, not 1, hence the test for a positive value.
    if (X509_sign(certificate.get(), issuerKey, EVP_sha256()) <= 0) {
        failOpenssl("certificate signature");
    }
    // A null pointer makes i2d_X509() allocate the output itself. The bytes are copied into the
    // string before that memory is released.
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate.get(), &der);
    if (length <= 0) {
        failOpenssl("certificate DER encoding");
    }
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

} // namespace ZsTest
