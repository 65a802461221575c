/*
 * Creates a PKCS#12 key file on disk with fresh RSA keys and hands back the keys and settings a
 * test needs to check it. The library's own file factory builds the medium, then the user key, its
 * certificate, the bank access and the bank keys are put in, in that order. For a four-store file
 * the finished bank connections are reused and the file at the same path is written over. The
 * returned structure shares ownership of the keys.
 */
#include "support/Pkcs12KeyFileMaker.h"

#include "Common/Crypto/X509CertificatePtr.h"
#include "Common/Files/DiskFile.h"
#include "Common/Media/BankManager.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Pkcs12File/Pkcs12File.h"
#include "Pkcs12File/Pkcs12FileFactory.h"
#include "Pkcs12File2/Pkcs12File2.h"

#include "support/CertificateMaker.h"
#include "support/RdhKeyFileMaker.h"
#include "support/ScriptedCallbacks.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/x509.h>

namespace ZsTest {

namespace {

// EVP_EncodeBlock writes four characters per started group of three bytes, plus a terminating
// zero. Five bytes need 4 * 2 + 1 = 9 characters of room; the returned length is 8, and the resize
// drops the zero. It adds no line breaks, so the text fits on one settings line.
std::string base64(const std::string& bytes)
{
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

// The PKCS#1 RSAPrivateKey DER of the key (i2d_PrivateKey writes an RSA key
// in its own structure).
std::string pkcs1Der(EVP_PKEY* key)
{
    // A null pointer makes i2d_PrivateKey allocate the buffer, which is freed after the copy.
    unsigned char* out = nullptr;
    const int length = i2d_PrivateKey(key, &out);
    if (length <= 0) {
        failOpenssl("i2d_PrivateKey");
    }
    std::string der(reinterpret_cast<const char*>(out), static_cast<size_t>(length));
    OPENSSL_free(out);
    return der;
}

SecurityApi::PublicKeyRSA bankKey(const TestRsaKey& key, const char* name)
{
    return SecurityApi::PublicKeyRSA(key.publicKey.getModulus(), key.publicKey.getExponent(), 1, 1,
                                     name);
}

} // namespace

// Needs issuerKey to be set, as writePkcs12KeyFile leaves it.
std::string Pkcs12KeyFile::issuerSettings() const
{
    return "Pkcs12IssuerKey=" + base64(pkcs1Der(issuerKey->openssl.get())) +
           "\nPkcs12IssuerName=" + options.issuerName +
           "\nPkcs12IssuerEmail=" + options.issuerEmail + "\n";
}

Pkcs12KeyFile writePkcs12KeyFile(const std::filesystem::path& path,
                                 const Pkcs12KeyFileOptions& options)
{
    Pkcs12KeyFile made;
    made.path = path;
    made.options = options;
    made.userKey = makeRsaTestKey(options.userKeyBits);
    made.bankSigningKey = makeRsaTestKey(options.bankKeyBits);
    if (options.withBankEncryptionKey) {
        // Eight more bits make the two bank keys differ in length as well: with 2048 bits, the
        // moduli have 256 and 257 bytes.
        made.bankEncryptionKey = makeRsaTestKey(options.bankKeyBits + 8);
    }
    made.issuerKey = makeRsaTestKey(2048);

    ScriptedCallbacks callbacks;
    // Set before the factory is created, because the factory asks for the password through these
    // callbacks.
    callbacks.alwaysAnswerPin(options.password);
    SecurityApi::Pkcs12FileFactory factory(
        SecurityApi::DiskFile(path.string()), callbacks.container(), options.issuerName,
        options.issuerEmail, SecurityApi::Pkcs12RsaPrivateKey(made.issuerKey->openssl.get()), 0, 0,
        options.userName, options.userEmail);
    // The cast is unchecked and relies on Pkcs12FileFactory providing a Pkcs12File. It is needed
    // to reach the user key, the certificate and the bank connections directly.
    auto& medium = static_cast<SecurityApi::Pkcs12File&>(*factory.getMedia());
    medium.userKey.assign(SecurityApi::Pkcs12RsaPrivateKey(made.userKey->openssl.get()));
    // The certificate is made from the key just assigned, so both hold the same public key; the
    // user name becomes its common name.
    medium.setUserCertificate(SecurityApi::X509CertificatePtr::fromDer(makeSelfSignedCertificate(
        made.userKey->openssl.get(), {{NID_commonName, options.userName}})));

    // An access without bank keys is not written: the keys go in while the
    // access is still in memory.
    SecurityApi::BankingAccount account = rdhTestAccount();
    factory.getBankManager()->addBank(account);
    SecurityApi::PublicKeyStore& store = *factory.getPublicKeyStore();
    store.setKey(*SecurityApi::KeyIdentifier::create(SecurityApi::KeyType::BankSignature, account),
                 bankKey(*made.bankSigningKey, "Bank signing key"));
    // Null when the options leave the encryption key out; the access then has only its signing
    // key.
    if (made.bankEncryptionKey) {
        store.setKey(
            *SecurityApi::KeyIdentifier::create(SecurityApi::KeyType::BankEncryption, account),
            bankKey(*made.bankEncryptionKey, "Bank encryption key"));
    }
    made.account = factory.getBankManager()->getBankingAccount(1);
    // Runs after the bank keys are stored, since the new file takes its bank access from
    // medium.bankConnections. The user key goes in again and a second, separate key of the same
    // size is added for digital signatures.
    if (options.fourStore) {
        made.digitalKey = makeRsaTestKey(options.userKeyBits);
        const SecurityApi::ByteArray password{std::string_view(options.password)};
        SecurityApi::DiskFile(path.string())
            .write(SecurityApi::Pkcs12File2::createUploadData(
                options.issuerName, options.issuerEmail,
                SecurityApi::Pkcs12RsaPrivateKey(made.issuerKey->openssl.get()), password,
                medium.bankConnections, options.userName, options.userEmail,
                SecurityApi::Pkcs12RsaPrivateKey(made.userKey->openssl.get()), 2, 1,
                SecurityApi::Pkcs12RsaPrivateKey(made.digitalKey->openssl.get()), 2, 1));
    }
    return made;
}

} // namespace ZsTest
