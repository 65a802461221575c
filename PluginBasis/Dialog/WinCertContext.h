#pragma once

#include "Common/Media/Logger.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"
#include "platform/CertificateStore.h"
#include "platform/KeyProvider.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ZeroradaRudazazUdozar {

class WinCryptoProvider;

// One certificate of the user's certificate store, owned.
class WinCertContext : public SecurityApi::HeapObject {
public:
    // The context passes to the new object.
    static SecurityApi::HeapObjectPtr<WinCertContext>
    create(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
           std::unique_ptr<Platform::CertificateContext> context);

    // The SHA-1 hash of the encoded certificate as 40 upper-case
    // hexadecimal characters.
    std::string getSha1Thumbprint() const;

    // The provider of the certificate's private key. InitMediaException
    // with the text of the WinCertException when the key cannot be
    // acquired or the certificate carries no RSA key; PasswordAbortException
    // when the user cancelled.
    SecurityApi::HeapObjectPtr<WinCryptoProvider> createCryptoProvider() const;
    // As createCryptoProvider, with a provider the caller acquired (the
    // key specification and the release flag as acquiring reported them).
    SecurityApi::HeapObjectPtr<WinCryptoProvider>
    createCryptoProvider(std::unique_ptr<Platform::KeyProvider> provider, uint32_t keySpec,
                         bool needsFree) const;

    // The certificate's RSA public key; WinCertException "Certificate has
    // no RsaPublicKey." (code -1) for another key, SimpleException "Invalid
    // certificate data" for an encoding that is no certificate.
    SecurityApi::RsaPublicKey getRsaPublicKey() const;
    SecurityApi::ByteArray getPublicKeyModulus() const;
    SecurityApi::ByteArray getPublicKeyExponent() const;
    // The DER encoding. The store holds X.509 certificates only, so the
    // encoding type is always X.509 ASN.1.
    SecurityApi::ByteArray getEncoded() const;

    const Platform::CertificateContext& getContext() const noexcept { return *context_; }
    const SecurityApi::HeapObjectPtr<SecurityApi::Logger>& getLogger() const noexcept
    {
        return logger_;
    }

private:
    WinCertContext(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
                   std::unique_ptr<Platform::CertificateContext> context);

    SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger_;
    std::unique_ptr<Platform::CertificateContext> context_;
    // The certificate never changes, so its key is read once.
    mutable std::mutex publicKeyMutex_;
    mutable std::optional<SecurityApi::RsaPublicKey> publicKey_;
};

} // namespace ZeroradaRudazazUdozar
