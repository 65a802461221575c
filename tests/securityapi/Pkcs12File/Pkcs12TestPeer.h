#pragma once

#include "Common/Crypto/X509CertificatePtr.h"
#include "Common/Values/ByteArray.h"

#include <openssl/evp.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ZsTest {

// The certificate in PEM.
std::string certificatePem(const SecurityApi::X509CertificatePtr& certificate);

// What `openssl x509 -text` prints of the certificate.
std::string opensslCertificateText(const SecurityApi::X509CertificatePtr& certificate);

// Whether `openssl verify` accepts the certificate with `anchor` as the only
// trusted certificate; `folder` takes the anchor's file.
bool opensslVerifies(const SecurityApi::X509CertificatePtr& certificate,
                     const SecurityApi::X509CertificatePtr& anchor,
                     const std::filesystem::path& folder);

// What `openssl pkcs12 -info -nodes` prints of the file on both its
// outputs (the structure's parameters go to standard error); empty when it
// fails.
std::string opensslPkcs12Info(const SecurityApi::ByteArray& file, const std::string& password,
                              const std::filesystem::path& folder);

// A PKCS#12 file made by `openssl pkcs12 -export` of the key and the
// certificates (in this order in its input), with the password and the
// further options (for example "-legacy", "-nomac").
SecurityApi::ByteArray
opensslExportPkcs12(EVP_PKEY* key, const std::vector<SecurityApi::X509CertificatePtr>& certificates,
                    const std::string& password, const std::vector<std::string>& options,
                    const std::filesystem::path& folder);

} // namespace ZsTest
