// The bank's signing-key certificate as a page sends it
// ("BankSignKeyCertificate", Base64 of DER), verified against a root
// certificate made at start-up. A certificate is either refused with one of
// the texts of the check or yields an RSA key with a modulus and an
// exponent; the root's own certificate always yields the root's key.

#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Values/ByteArray.h"
#include "Core/InputParameters.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Core/Tools.h"
#include "Signing/CertificateVerifyProcessor.h"

#include "support/FuzzCheck.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace ZeroradaRudazazUdozar;

namespace {

// compare stops at the end of a shorter text, which then differs from the prefix and gives false.
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A self-signed authority whose certificate becomes the deployment's root.
std::string makeRootDer()
{
    EVP_PKEY* key = EVP_RSA_gen(1024);
    X509* root = X509_new();
    // X.509 counts versions from zero, so 2 means version 3.
    X509_set_version(root, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(root), 1);
    X509_gmtime_adj(X509_getm_notBefore(root), 0);
    // The root is valid for one hour from its making.
    X509_gmtime_adj(X509_getm_notAfter(root), 3600);
    X509_set_pubkey(root, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(root), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Fuzz Root"), -1, -1, 0);
    // Issuer and subject being equal makes the certificate self-issued.
    X509_set_issuer_name(root, X509_get_subject_name(root));
    // Signed last, since the signature covers all the fields set above.
    X509_sign(root, key, EVP_sha256());
    unsigned char* der = nullptr;
    // With a null pointer passed in, OpenSSL allocates the buffer itself, hence the OPENSSL_free
    // below.
    const int length = i2d_X509(root, &der);
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    X509_free(root);
    EVP_PKEY_free(key);
    return bytes;
}

std::string& settingsFile()
{
    static std::string path;
    return path;
}

void removeSettingsFile()
{
    std::remove(settingsFile().c_str());
}

} // namespace

// libFuzzer calls this once before the first input, so the root is in place by the time a
// certificate is checked.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string& settings = settingsFile();
    // The process id keeps fuzzers running side by side from sharing a file.
    settings = "/tmp/zs-fuzz-bankcertificate-" + std::to_string(getpid());
    // Registered after the path's static string was constructed, so at exit the handler runs
    // before that string is destroyed.
    std::atexit(removeSettingsFile);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is published.
    std::ofstream(settings) << "[Software\\Quenor\\Zantrel-Sign]\nBankRootCertificate="
                            << Tools::base64Encode(makeRootDer()) << "\n";
    setenv("ZANTREL_SIGN_MACHINE_SETTINGS", settings.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto parameters = SecurityApi::makeHeapObject<InputParameters>();
    // The input stands for raw DER and is encoded here, so mutations reach the certificate parsing
    // instead of failing as bad Base64.
    parameters->set("BankSignKeyCertificate",
                    Tools::base64Encode(std::string(reinterpret_cast<const char*>(data), size)));
    // Lives outside the lambda, so the key can be examined after the call.
    SecurityApi::RsaPublicKey key;
    const auto failure = ZsFuzz::ownFailureOf("checking a bank certificate", [&] {
        key = CertificateVerifyProcessor::getPubKeyFromCheckedCertificate(nullptr, parameters);
    });
    if (!failure) {
        ZsFuzz::check(!key.getModulus().empty() && !key.getExponent().empty(),
                      "an accepted certificate yields an RSA key");
        return 0;
    }
    const std::string message = failure->getMessage();
    // Two texts must match exactly, down to the double space before "has"; the validation failure
    // is matched by its beginning only, as its ending varies.
    ZsFuzz::check(
        failure->is(InvalidInputParameterFormatException::Name) &&
            (message ==
                 "Certificate in 'BankSignKeyCertificate' cannot be parsed as X.509 certificate." ||
             message == "Certificate in 'BankSignKeyCertificate'  has no RsaPublicKey." ||
             startsWith(message,
                        "Validation failed for certificate in 'BankSignKeyCertificate': ")),
        "a refused certificate fails with one of the check's texts");
    return 0;
}
