#pragma once

#include "support/OpensslKeyMaker.h"

#include <openssl/evp.h>

#include <string>
#include <utility>
#include <vector>

namespace ZsTest {

// Name entries of a certificate in order: (NID, value), for example
// {NID_countryName, "DE"}, {NID_commonName, "12030000"}.
using NameEntries = std::vector<std::pair<int, std::string>>;

// A fresh EC key on P-256, for certificates that hold no RSA key.
EvpPkeyPtr makeEcTestKey();

// An X.509 v3 certificate in DER for `subjectKey`, with the given subject
// and issuer names, signed with `issuerKey` (SHA-256), valid from now for a
// year. Made by OpenSSL at test time, so no private key is ever checked in.
std::string makeCertificateDer(EVP_PKEY* subjectKey, const NameEntries& subject,
                               EVP_PKEY* issuerKey, const NameEntries& issuer);

// What else a test certificate says about itself.
struct CertificateTerms {
    // Start and end of the validity period, in seconds from now.
    long notBeforeSeconds = 0;
    long notAfterSeconds = 365L * 24 * 3600;
    // A certificate authority (basic constraints CA:TRUE, key usage
    // keyCertSign and cRLSign), which OpenSSL requires of every issuer in a
    // path.
    bool authority = false;
    long serial = 1;
};

std::string makeCertificateDer(EVP_PKEY* subjectKey, const NameEntries& subject,
                               EVP_PKEY* issuerKey, const NameEntries& issuer,
                               const CertificateTerms& terms);

} // namespace ZsTest
