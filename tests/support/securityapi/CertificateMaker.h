#pragma once

#include "Common/Values/ByteArray.h"
#include "support/RsaKeyMaker.h"
#include "support/X509Maker.h"

#include <openssl/evp.h>

namespace ZsTest {

// An X.509 v3 certificate in DER for `subjectKey`, with the given subject
// and issuer names, signed with `issuerKey` (SHA-256), as the library's
// byte array (see makeCertificateDer).
SecurityApi::ByteArray makeCertificate(EVP_PKEY* subjectKey, const NameEntries& subject,
                                       EVP_PKEY* issuerKey, const NameEntries& issuer);

// The same with the given validity period and authority.
SecurityApi::ByteArray makeCertificate(EVP_PKEY* subjectKey, const NameEntries& subject,
                                       EVP_PKEY* issuerKey, const NameEntries& issuer,
                                       const CertificateTerms& terms);

// The same, self-signed: issuer = subject, signed with the subject's key.
SecurityApi::ByteArray makeSelfSignedCertificate(EVP_PKEY* key, const NameEntries& subject);

} // namespace ZsTest
