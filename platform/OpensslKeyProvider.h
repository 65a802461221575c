#pragma once

#include "platform/CertificateStore.h"
#include "platform/KeyProvider.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Platform {

// The provider of an RSA private key of the user's store, with OpenSSL.
class OpensslKeyProvider final : public KeyProvider {
public:
    // The key must be RSA.
    OpensslKeyProvider(PrivateKeyHolder key, uint32_t keySpec);

    uint32_t signHash(const ProviderHash& hash, uint32_t keySpec, std::string& signature) override;
    uint32_t getUserKey(uint32_t keySpec, std::unique_ptr<ProviderKey>& key) override;
    uint32_t decryptRaw(const ProviderKey& key, std::string& buffer) override;

private:
    PrivateKeyHolder key_;
    uint32_t keySpec_;
};

} // namespace Platform
