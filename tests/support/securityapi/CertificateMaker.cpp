/*
 * Wraps the DER bytes that makeCertificateDer produces in the library's ByteArray. The self-signed
 * form passes one key and one name as both subject and issuer, so the result verifies with its own
 * public key.
 */
#include "support/CertificateMaker.h"

using SecurityApi::ByteArray;

namespace ZsTest {

ByteArray makeCertificate(EVP_PKEY* subjectKey, const NameEntries& subject, EVP_PKEY* issuerKey,
                          const NameEntries& issuer)
{
    return ByteArray(makeCertificateDer(subjectKey, subject, issuerKey, issuer));
}

ByteArray makeCertificate(EVP_PKEY* subjectKey, const NameEntries& subject, EVP_PKEY* issuerKey,
                          const NameEntries& issuer, const CertificateTerms& terms)
{
    return ByteArray(makeCertificateDer(subjectKey, subject, issuerKey, issuer, terms));
}

ByteArray makeSelfSignedCertificate(EVP_PKEY* key, const NameEntries& subject)
{
    return makeCertificate(key, subject, key, subject);
}

} // namespace ZsTest
