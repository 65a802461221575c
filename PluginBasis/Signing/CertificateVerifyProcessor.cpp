#include "Signing/CertificateVerifyProcessor.h"

#include "Common/Crypto/X509CertificatePtr.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Core/Registry.h"
#include "Core/RegistryHolder.h"
#include "Core/Tools.h"
#include "Pkcs12File/OpensslCrypto.h"
#include "Pkcs12File/OpensslX509Ptr.h"
#include "Pkcs12File/OpensslX509StackPtr.h"
#include "Pkcs12File/OpensslX509StoreCtxPtr.h"
#include "Pkcs12File/OpensslX509StorePtr.h"

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include <string>

namespace ZeroradaRudazazUdozar::CertificateVerifyProcessor {

namespace {

using SecurityApi::ByteArray;
using SecurityApi::MessageId;
using SecurityApi::OpensslCrypto;
using SecurityApi::raise;

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/CertificateVerifyProcessor"};

ByteArray rootCertificateDer()
{
    const std::string text = readRegistryString(Platform::SettingsHive::LocalMachine,
                                                std::string(RegistryHolder::ProductKey),
                                                std::string(RootCertificateValue), std::string());
    ByteArray der = Tools::base64ToByteArray(text);
    if (der.empty()) {
        raise<SecurityApi::SimpleException>(
            kSource, "No root certificate for bank certificates is configured.");
    }
    return der;
}

SecurityApi::RsaPublicKey verifiedKey(const ByteArray& der)
{
    try {
        SecurityApi::X509CertificatePtr::fromDer(der);
    } catch (const SecurityApi::SimpleException&) {
        raise<InvalidInputParameterFormatException>(
            kSource,
            "Certificate in 'BankSignKeyCertificate' cannot be parsed as X.509 certificate.");
    }
    SecurityApi::OpensslX509Ptr certificate(der);
    if (!certificate.hasRsaPublicKey()) {
        raise<InvalidInputParameterFormatException>(
            kSource, "Certificate in 'BankSignKeyCertificate'  has no RsaPublicKey.");
    }
    const ByteArray rootDer = rootCertificateDer();
    // OpenSSL's error queue belongs to the thread and may still hold the
    // reason of an earlier, handled failure; the checks below must see only
    // their own.
    OpensslCrypto::clearErrors();
    if (!OpensslCrypto::isInitialised()) {
        OpensslCrypto::init();
    }
    const SecurityApi::OpensslX509Ptr root(rootDer);

    // The root is the one anchor and the one untrusted chain element, so no
    // intermediate certificate from the page can take part in the path.
    SecurityApi::OpensslX509StackPtr chain;
    SecurityApi::OpensslX509StorePtr store;
    if (!chain.createEmpty() || !chain.push(root.get()) || store.get() == nullptr) {
        raise<SecurityApi::SimpleException>(kSource, MessageId::InternalError);
    }
    X509_STORE_add_cert(store.get(), root.get());
    OpensslCrypto::checkError(MessageId::InternalErrorOpenSSLCall, kSource);

    const SecurityApi::OpensslX509StoreCtxPtr context(store.get(), certificate.get(), chain.get());
    const int verified = X509_verify_cert(context.get());
    const int verdict = X509_STORE_CTX_get_error(context.get());
    // A refused path leaves the reasons of its checks (a signature of the
    // wrong length, say) in the error queue: they belong to the verdict, not
    // to a failure of OpenSSL.
    if (verified != 1 && verdict != X509_V_OK) {
        OpensslCrypto::clearErrors();
    }
    OpensslCrypto::checkError(MessageId::InternalErrorOpenSSLCall, kSource);
    if (verified != 1) {
        const char* reason = X509_verify_cert_error_string(verdict);
        raise<InvalidInputParameterFormatException>(
            kSource,
            std::string("Validation failed for certificate in 'BankSignKeyCertificate': ") +
                (reason == nullptr ? "null" : reason));
    }
    const auto key = certificate.getRsaPublicKey();
    return SecurityApi::RsaPublicKey(key->getModulus(), key->getExponent());
}

} // namespace

SecurityApi::RsaPublicKey
getPubKeyFromCheckedCertificate(const SecurityApi::HeapObjectPtr<Logger>& logger,
                                const SecurityApi::HeapObjectPtr<InputParameters>& parameters)
{
    if (logger) {
        logger->info("--- getPubKeyFromCheckedCertificate ---");
    }
    try {
        return verifiedKey(Tools::base64ToByteArray(parameters->get("BankSignKeyCertificate")));
    } catch (const SecurityApi::SecurityFileException& e) {
        throw SecurityApi::SimpleException(e.getMessage(), e.getLine(), kSource.text());
    }
}

} // namespace ZeroradaRudazazUdozar::CertificateVerifyProcessor
