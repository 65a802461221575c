/*
 * Wraps one certificate of the system store and derives from it the thumbprint, the RSA public key
 * and the provider of its private key. One createCryptoProvider overload acquires the key and
 * hands it to the other, which pairs it with the certificate's public key. Both turn a
 * WinCertException into an InitMediaException with the same text, logging it first if there is a
 * logger. The public key is parsed on first use and then kept under a mutex.
 */
#include "Dialog/WinCertContext.h"

#include "Common/Exceptions/InitMediaException.h"
#include "Common/Values/ByteArray.h"
#include "Dialog/WinCertException.h"
#include "Pkcs12File/OpensslX509Ptr.h"
#include "SecurityBox/WinCryptoProvider.h"
#include "platform/SystemMessages.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {
constexpr const char* kSourceFile = "pluginbasis\\WinCertContext";
} // namespace

WinCertContext::WinCertContext(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
                               std::unique_ptr<Platform::CertificateContext> context)
    : logger_(std::move(logger)), context_(std::move(context))
{
}

SecurityApi::HeapObjectPtr<WinCertContext>
WinCertContext::create(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
                       std::unique_ptr<Platform::CertificateContext> context)
{
    return SecurityApi::HeapObjectPtr<WinCertContext>(
        new WinCertContext(std::move(logger), std::move(context)));
}

std::string WinCertContext::getSha1Thumbprint() const
{
    // The hash is raw bytes held in a string; toHexString doubles the length, so 20 bytes become
    // 40 characters.
    const std::string hash = context_->sha1Hash();
    return SecurityApi::ByteArray(hash.data(), static_cast<uint32_t>(hash.size())).toHexString();
}

SecurityApi::HeapObjectPtr<WinCryptoProvider> WinCertContext::createCryptoProvider() const
{
    std::unique_ptr<Platform::KeyProvider> provider;
    uint32_t keySpec = 0;
    bool callerFree = false;
    const uint32_t error = Platform::acquireKeyProvider(*context_, provider, keySpec, callerFree);
    if (error != Platform::ErrorSuccess) {
        // throwWinCertException does not return, so the code after this block runs on success
        // alone. The handler takes WinCertException and nothing else: the PasswordAbortException
        // for a cancelled prompt passes through unlogged and keeps its type, which lets callers
        // tell a cancel from a failure.
        try {
            throwWinCertException(error, __LINE__, kSourceFile);
        } catch (const WinCertException& e) {
            if (logger_) {
                logger_->error(e.getMessage());
            }
            throw SecurityApi::InitMediaException(e.getMessage(), __LINE__, kSourceFile);
        }
    }
    return createCryptoProvider(std::move(provider), keySpec, callerFree);
}

SecurityApi::HeapObjectPtr<WinCryptoProvider>
WinCertContext::createCryptoProvider(std::unique_ptr<Platform::KeyProvider> provider,
                                     uint32_t keySpec, bool needsFree) const
{
    try {
        // getRsaPublicKey is called inside the try on purpose: a certificate without an RSA key
        // then reaches the caller as InitMediaException, like a failed acquisition.
        return SecurityApi::makeHeapObject<WinCryptoProvider>(logger_, std::move(provider), keySpec,
                                                              needsFree, getRsaPublicKey());
    } catch (const WinCertException& e) {
        if (logger_) {
            logger_->error(e.getMessage());
        }
        throw SecurityApi::InitMediaException(e.getMessage(), __LINE__, kSourceFile);
    }
}

SecurityApi::RsaPublicKey WinCertContext::getRsaPublicKey() const
{
    // The lock is held while the certificate is parsed, so threads that arrive together wait and
    // then find the cached key. The mutex is not recursive; getEncoded, called below, takes no
    // lock and must stay that way. If parsing throws, publicKey_ remains empty and the next call
    // tries again.
    const std::lock_guard lock(publicKeyMutex_);
    if (publicKey_) {
        return *publicKey_;
    }
    const SecurityApi::OpensslX509Ptr certificate(getEncoded());
    if (!certificate.hasRsaPublicKey()) {
        throw WinCertException("Certificate has no RsaPublicKey.", __LINE__, kSourceFile, -1);
    }
    const auto key = certificate.getRsaPublicKey();
    publicKey_ = SecurityApi::RsaPublicKey(key->getModulus(), key->getExponent());
    return *publicKey_;
}

SecurityApi::ByteArray WinCertContext::getPublicKeyModulus() const
{
    return getRsaPublicKey().getModulus();
}

SecurityApi::ByteArray WinCertContext::getPublicKeyExponent() const
{
    return getRsaPublicKey().getExponent();
}

SecurityApi::ByteArray WinCertContext::getEncoded() const
{
    const std::string& encoded = context_->encoded();
    return SecurityApi::ByteArray(encoded.data(), static_cast<uint32_t>(encoded.size()));
}

} // namespace ZeroradaRudazazUdozar
