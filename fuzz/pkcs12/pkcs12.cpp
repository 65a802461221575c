// PKCS#12 key files as users bring them from their bank or another program.
// Whatever the bytes, reading them either fails with a reason on the error
// queue or returns a key and certificate that belong together; the empty
// password and a wrong one are both tried, with the first and second key.

#include "Pkcs12File/OpensslCrypto.h"
#include "Pkcs12File/Pkcs12Ext.h"

#include "support/FuzzCheck.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>

namespace {

void readWith(PKCS12* p12, const char* password, int keyIndex)
{
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* others = nullptr;
    const int ok =
        SecurityApi::PKCS12EXT_parse2(p12, password, &key, keyIndex, &certificate, &others);
    if (ok == 1) {
        if (key != nullptr && certificate != nullptr) {
            ZsFuzz::check(X509_check_private_key(certificate, key) == 1,
                          "the certificate returned with a key matches it");
        }
    } else {
        ZsFuzz::check(key == nullptr && certificate == nullptr && others == nullptr,
                      "a failed read returns nothing");
    }
    EVP_PKEY_free(key);
    X509_free(certificate);
    sk_X509_pop_free(others, X509_free);
    ERR_clear_error();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SecurityApi::OpensslCrypto::init();
    const unsigned char* cursor = data;
    PKCS12* p12 = d2i_PKCS12(nullptr, &cursor, static_cast<long>(size));
    if (p12 == nullptr) {
        ERR_clear_error();
        return 0;
    }
    for (const char* password : {static_cast<const char*>(nullptr), "fuzz", "wrong"}) {
        readWith(p12, password, 0);
        readWith(p12, password, 1);
    }
    PKCS12_free(p12);
    return 0;
}
