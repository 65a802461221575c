#include "support/StoreCertificateMaker.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace ZsTest {

namespace {

[[noreturn]] void fail(const char* what)
{
    ERR_print_errors_fp(stderr);
    throw std::runtime_error(std::string("OpenSSL test fixture: ") + what);
}

struct BioDeleter {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

struct X509Deleter {
    void operator()(X509* x) const noexcept { X509_free(x); }
};

std::string bioText(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(length));
}

} // namespace

StoreCertificate makeSelfSignedCertificate(EVP_PKEY* key, const std::string& commonName)
{
    std::unique_ptr<X509, X509Deleter> x509(X509_new());
    static long serial = 1;
    if (!x509 || X509_set_version(x509.get(), 2) != 1 ||
        ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), serial++) != 1 ||
        X509_gmtime_adj(X509_getm_notBefore(x509.get()), 0) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(x509.get()), 365L * 24 * 3600) == nullptr ||
        X509_set_pubkey(x509.get(), key) != 1) {
        fail("certificate fields");
    }
    X509_NAME* name = X509_get_subject_name(x509.get());
    if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                                   -1, 0) != 1 ||
        X509_set_issuer_name(x509.get(), name) != 1 ||
        X509_sign(x509.get(), key, EVP_sha256()) <= 0) {
        fail("certificate signature");
    }

    StoreCertificate result;
    unsigned char* der = nullptr;
    const int length = i2d_X509(x509.get(), &der);
    if (length <= 0) {
        fail("i2d_X509");
    }
    result.der.assign(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);

    BioPtr bio(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_X509(bio.get(), x509.get()) != 1) {
        fail("PEM_write_bio_X509");
    }
    result.pem = bioText(bio.get());

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (X509_digest(x509.get(), EVP_sha1(), digest, &digestLength) != 1) {
        fail("X509_digest");
    }
    for (unsigned int i = 0; i < digestLength; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        result.sha1Hex += hex;
    }
    return result;
}

std::string privateKeyPkcs8Pem(EVP_PKEY* key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_PKCS8PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        fail("PEM_write_bio_PKCS8PrivateKey");
    }
    return bioText(bio.get());
}

std::string privateKeyPkcs8Der(EVP_PKEY* key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (i2d_PKCS8PrivateKey_bio(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        fail("i2d_PKCS8PrivateKey_bio");
    }
    return bioText(bio.get());
}

void writeTestFile(const std::filesystem::path& path, const std::string& bytes,
                   std::filesystem::perms mode)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + path.string());
        }
    }
    std::filesystem::permissions(path, mode);
}

} // namespace ZsTest
