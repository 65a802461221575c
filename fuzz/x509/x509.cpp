// X.509 certificates in DER, as they come from cards, key files, the
// certificate store and bank servers. A certificate is either refused with
// "Invalid certificate data" or read; a read one encodes to DER that reads
// back to the same encoding, and an RSA certificate matches its own key.

#include "Common/Crypto/X509CertificatePtr.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Values/ByteArray.h"

#include "support/FuzzCheck.h"

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>

using SecurityApi::ByteArray;
using SecurityApi::X509CertificatePtr;

namespace {

X509CertificatePtr reread(const ByteArray& der)
{
    X509CertificatePtr certificate;
    ZsFuzz::check(!ZsFuzz::ownFailureOf("reading a certificate's own encoding",
                                        [&] { certificate = X509CertificatePtr::fromDer(der); }),
                  "a certificate's own encoding reads back");
    return certificate;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ByteArray der(data, static_cast<uint32_t>(size));
    X509CertificatePtr certificate;
    const auto failure = ZsFuzz::ownFailureOf(
        "reading a certificate", [&] { certificate = X509CertificatePtr::fromDer(der); });
    if (failure) {
        ZsFuzz::check(failure->is(SecurityApi::SimpleException::Name) &&
                          failure->getMessage() == "Invalid certificate data",
                      "a refused certificate fails as invalid certificate data");
        return 0;
    }
    ZsFuzz::check(!certificate.isNull(), "a read certificate is held");

    const ByteArray encoded = certificate.toDer();
    ZsFuzz::check(encoded.size() > 0, "a read certificate has an encoding");
    ZsFuzz::check(reread(encoded).toDer().toStdString() == encoded.toStdString(),
                  "a certificate's encoding is stable");

    for (const int nid :
         {NID_commonName, NID_organizationName, NID_countryName, NID_serialNumber}) {
        (void)certificate.getSubjectEntry(nid);
        (void)certificate.getIssuerEntry(nid);
    }
    const EVP_PKEY* key = X509_get0_pubkey(certificate.get());
    if (key != nullptr && EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA) {
        ZsFuzz::check(certificate.matchesPublicKey(key), "an RSA certificate matches its own key");
    }
    return 0;
}
