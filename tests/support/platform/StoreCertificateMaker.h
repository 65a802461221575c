#pragma once

#include <openssl/evp.h>

#include <filesystem>
#include <string>

namespace ZsTest {

// A self-signed certificate made by OpenSSL at test time, in the forms a
// certificate store holds, with OpenSSL's own SHA-1 fingerprint as the
// independent answer for thumbprints.
struct StoreCertificate {
    std::string der;
    std::string pem;
    std::string sha1Hex; // upper-case hexadecimal
};

// Self-signed (see makeCertificateDer): subject and issuer carry the
// common name; valid from now for a year.
StoreCertificate makeStoreCertificate(EVP_PKEY* key, const std::string& commonName);

// The private key as unencrypted PKCS#8, PEM or DER.
std::string privateKeyPkcs8Pem(EVP_PKEY* key);
std::string privateKeyPkcs8Der(EVP_PKEY* key);

// Writes the bytes to a new file with the given mode.
void writeTestFile(const std::filesystem::path& path, const std::string& bytes,
                   std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_write);

} // namespace ZsTest
