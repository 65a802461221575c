/*
 * Builds multi-store PKCS#12 files in memory through the PKCS12EXT functions, and the self-signed
 * certificates that fill them. All stores are added to one list of safes, which is then wrapped
 * under the file password and returned as DER bytes.
 */
#include "Pkcs12File2Fixtures.h"

#include "Pkcs12File/OpensslPkcs12Ptr.h"
#include "Pkcs12File/Pkcs12Ext.h"
#include "support/CertificateMaker.h"

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>

namespace ZsTest {

using namespace SecurityApi;

ByteArray buildStoresFile(const std::vector<Pkcs12TestStore>& stores,
                          const std::vector<X509CertificatePtr>& further,
                          const std::string& password, const std::string& contentPassword)
{
    const std::string& inner = contentPassword.empty() ? password : contentPassword;
    STACK_OF(X509)* ca = sk_X509_new_null();
    // The stack only borrows these certificates, so it is released below with sk_X509_free, which
    // leaves its elements alone; sk_X509_pop_free would free certificates that `further` still
    // owns.
    for (const X509CertificatePtr& certificate : further) {
        sk_X509_push(ca, certificate.get());
    }
    STACK_OF(PKCS7)* safes = nullptr;
    bool first = true;
    for (const Pkcs12TestStore& store : stores) {
        EXPECT_EQ(1, PKCS12EXT_addKeyAndCertificate(
                         &safes, inner.c_str(),
                         store.friendlyName.empty() ? nullptr : store.friendlyName.c_str(),
                         store.key, store.certificate.get(), first ? ca : nullptr, 0, 0, 0, 0));
        first = false;
    }
    sk_X509_free(ca);
    PKCS12* p12 = PKCS12EXT_createFromSafes(safes, password.c_str(), 0, 0);
    EXPECT_NE(nullptr, p12);
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_PKCS12 allocates the buffer itself, so it must go back through
    // OPENSSL_free once copied.
    const int length = i2d_PKCS12(p12, &der);
    ByteArray bytes(der, static_cast<uint32_t>(length));
    OPENSSL_free(der);
    PKCS12_free(p12);
    return bytes;
}

X509CertificatePtr selfSigned(EVP_PKEY* key, const std::string& commonName)
{
    return X509CertificatePtr::fromDer(
        makeSelfSignedCertificate(key, {{NID_commonName, commonName}}));
}

} // namespace ZsTest
