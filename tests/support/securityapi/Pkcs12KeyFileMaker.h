#pragma once

#include "Common/Values/BankingAccount.h"

#include "support/RsaKeyMaker.h"

#include <filesystem>
#include <memory>
#include <string>

namespace ZsTest {

// What a test PKCS#12 key file holds besides its one bank access.
struct Pkcs12KeyFileOptions {
    std::string password = "secret.word";
    int userKeyBits = 2048;
    // The bank's signing key has this many bits, its encryption key 8 more.
    int bankKeyBits = 2048;
    bool withBankEncryptionKey = true;
    // The deployment's issuer of the bank certificates.
    std::string issuerName = "Zantrel Test CA";
    std::string issuerEmail = "ca@example.org";
    std::string userName = "Anna Muster";
    std::string userEmail = "anna@example.org";
    // A four-store file instead: the user key as the authentication key and
    // a key of its own for digital signatures, both activated.
    bool fourStore = false;
};

// A single-store PKCS#12 key file as the tests find it on disk: the user's
// key with a self-signed certificate, and one bank access (the account of
// rdhTestAccount: country "280", bank code "12345678", user "USER1") whose
// bank keys are certificates made with the issuer key. Written by the
// security library's medium. Every key is fresh, so no two of them match.
struct Pkcs12KeyFile {
    std::filesystem::path path;
    Pkcs12KeyFileOptions options;
    // The account as the bank manager reads it back (bank reference 1).
    SecurityApi::BankingAccount account;
    std::shared_ptr<const TestRsaKey> userKey;
    // The signature key of a four-store file; null for a single-store file.
    std::shared_ptr<const TestRsaKey> digitalKey;
    std::shared_ptr<const TestRsaKey> bankSigningKey;
    std::shared_ptr<const TestRsaKey> bankEncryptionKey;
    std::shared_ptr<const TestRsaKey> issuerKey;

    // The lines under the product key of the machine-wide settings that
    // name this file's issuer: "Pkcs12IssuerKey" (Base64 of the key's PKCS#1
    // DER), "Pkcs12IssuerName" and "Pkcs12IssuerEmail".
    std::string issuerSettings() const;
};

Pkcs12KeyFile writePkcs12KeyFile(const std::filesystem::path& path,
                                 const Pkcs12KeyFileOptions& options = {});

} // namespace ZsTest
