#pragma once

#include "platform/KeyProvider.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ZsTest {

// How a FaultyKeyProvider departs from the provider it wraps.
enum class KeyProviderFault {
    FailHash,       // CryptCreateHash fails (ErrorBadAlgorithm)
    FailSignature,  // CryptSignHash fails (ErrorBadKey); the raw operation works
    RawUnmirrored,  // signing fails, the raw result comes back big-endian
    RawGarbage,     // signing fails, the raw result is no signature at all
    Cancel,         // the user cancels: CryptSignHash gives ErrorCancelled
    ShortSignature, // CryptSignHash drops the most significant zero bytes
    // CryptSignHash opens an invisible and then a visible window on the
    // signing thread and blocks until the visible one gets WM_CLOSE; then it
    // reports ErrorCancelled.
    BlockingWindow,
};

// A key provider that fails as a test asks, around a working one.
class FaultyKeyProvider final : public Platform::KeyProvider {
public:
    FaultyKeyProvider(std::unique_ptr<Platform::KeyProvider> inner, KeyProviderFault fault);
    ~FaultyKeyProvider() override;

    uint32_t createHash(uint32_t algorithm, std::unique_ptr<Platform::ProviderHash>& hash) override;
    uint32_t setHashValue(Platform::ProviderHash& hash, const std::string& value) override;
    uint32_t signHash(const Platform::ProviderHash& hash, uint32_t keySpec,
                      std::string& signature) override;
    uint32_t getUserKey(uint32_t keySpec, std::unique_ptr<Platform::ProviderKey>& key) override;
    uint32_t decryptRaw(const Platform::ProviderKey& key, std::string& buffer) override;

    // Blocks until a BlockingWindow provider shows its visible window.
    static void waitForBlockingWindow();
    // How often a provider signed or ran the raw operation.
    int signCalls() const { return signCalls_; }
    int rawCalls() const { return rawCalls_; }

private:
    std::unique_ptr<Platform::KeyProvider> inner_;
    KeyProviderFault fault_;
    int signCalls_ = 0;
    int rawCalls_ = 0;
};

// The provider of a certificate of the store, wrapped in the fault.
std::unique_ptr<Platform::KeyProvider>
makeFaultyKeyProvider(const Platform::CertificateContext& certificate, KeyProviderFault fault);

} // namespace ZsTest
