/*
 * Makes certificate and key fixtures with OpenSSL. The DER bytes come first and are parsed back
 * into an X509 object, from which the PEM text and the fingerprint are derived, so all three forms
 * describe the same certificate. Text and key output pass through memory BIOs, and a failed
 * OpenSSL step ends in an exception.
 */
#include "support/StoreCertificateMaker.h"

#include "support/X509Maker.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>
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
    // The exception names only the failed step; OpenSSL's queued reasons go to stderr.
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
    // The pointer leads into the BIO's own buffer, so the bytes are copied before the BIO is
    // freed.
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(length));
}

} // namespace

StoreCertificate makeStoreCertificate(EVP_PKEY* key, const std::string& commonName)
{
    StoreCertificate result;
    const NameEntries name = {{NID_commonName, commonName}};
    // The same key and name serve as subject and issuer, which makes it self-signed.
    result.der = makeCertificateDer(key, name, key, name);
    // d2i_X509 advances the pointer it is given, hence a separate variable.
    const auto* der = reinterpret_cast<const unsigned char*>(result.der.data());
    std::unique_ptr<X509, X509Deleter> x509(
        d2i_X509(nullptr, &der, static_cast<long>(result.der.size())));
    if (!x509) {
        fail("d2i_X509");
    }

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
        // Two digits and the terminating zero; byte 10 becomes "0A", so SHA-1's 20 bytes give 40
        // characters.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        result.sha1Hex += hex;
    }
    return result;
}

std::string privateKeyPkcs8Pem(EVP_PKEY* key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    // Without a cipher the key is written unencrypted, and no passphrase is needed.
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
    // Set after writing, so a read-only mode does not block it.
    std::filesystem::permissions(path, mode);
}

} // namespace ZsTest
