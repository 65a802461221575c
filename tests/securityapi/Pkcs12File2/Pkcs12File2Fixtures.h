#pragma once

#include "Common/Crypto/X509CertificatePtr.h"
#include "Common/Values/ByteArray.h"

#include <openssl/evp.h>

#include <string>
#include <vector>

namespace ZsTest {

// One named store of a test file: a key bag and a certificate bag, each
// left out when null.
struct Pkcs12TestStore {
    std::string friendlyName;
    EVP_PKEY* key = nullptr;
    SecurityApi::X509CertificatePtr certificate;
};

// A PKCS#12 file of several stores in the given order, with the further
// certificates (no attributes) after the first store's certificate; AES and
// a SHA-256 MAC under the password. `contentPassword`, when given, encrypts
// the contents and keys instead, so that the MAC opens and they do not.
SecurityApi::ByteArray buildStoresFile(const std::vector<Pkcs12TestStore>& stores,
                                       const std::vector<SecurityApi::X509CertificatePtr>& further,
                                       const std::string& password,
                                       const std::string& contentPassword = {});

// A self-signed certificate of the key with this common name.
SecurityApi::X509CertificatePtr selfSigned(EVP_PKEY* key, const std::string& commonName);

} // namespace ZsTest
