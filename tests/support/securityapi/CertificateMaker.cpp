#include "support/CertificateMaker.h"

#include <openssl/err.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

using SecurityApi::ByteArray;

namespace ZsTest {

namespace {

struct X509Deleter {
    void operator()(X509* certificate) const noexcept { X509_free(certificate); }
};

[[noreturn]] void fail(const char* what)
{
    ERR_print_errors_fp(stderr);
    throw std::runtime_error(std::string("certificate test fixture: ") + what);
}

void addEntries(X509_NAME* name, const NameEntries& entries)
{
    for (const auto& [nid, value] : entries) {
        if (X509_NAME_add_entry_by_NID(name, nid, MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(value.data()),
                                       static_cast<int>(value.size()), -1, 0) != 1) {
            fail("name entry");
        }
    }
}

} // namespace

EvpPkeyPtr makeEcTestKey()
{
    EvpPkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) {
        fail("EC key");
    }
    return key;
}

ByteArray makeCertificate(EVP_PKEY* subjectKey, const NameEntries& subject, EVP_PKEY* issuerKey,
                          const NameEntries& issuer)
{
    std::unique_ptr<X509, X509Deleter> certificate(X509_new());
    if (!certificate || X509_set_version(certificate.get(), 2) != 1 ||
        ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1) != 1 ||
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 365L * 24 * 3600) == nullptr ||
        X509_set_pubkey(certificate.get(), subjectKey) != 1) {
        fail("certificate fields");
    }
    addEntries(X509_get_subject_name(certificate.get()), subject);
    addEntries(X509_get_issuer_name(certificate.get()), issuer);
    if (X509_sign(certificate.get(), issuerKey, EVP_sha256()) <= 0) {
        fail("signature");
    }
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate.get(), &der);
    if (length <= 0) {
        fail("DER encoding");
    }
    ByteArray bytes(der, static_cast<uint32_t>(length));
    OPENSSL_free(der);
    return bytes;
}

ByteArray makeSelfSignedCertificate(EVP_PKEY* key, const NameEntries& subject)
{
    return makeCertificate(key, subject, key, subject);
}

} // namespace ZsTest
