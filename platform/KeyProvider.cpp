/*
 * Vets the hash algorithm and value length, and builds the provider for a certificate's key. A
 * caller acquires the provider, creates a hash, sets its value and passes it to the derived
 * class's signHash.
 */
#include "platform/KeyProvider.h"

#include "platform/OpensslKeyProvider.h"
#include "platform/SystemMessages.h"

#include <openssl/evp.h>

#include <utility>

namespace Platform {

namespace {

// Length of a hash value in bytes; 0 doubles as the mark of an algorithm that is not supported,
// which createHash tests.
size_t hashLength(uint32_t algorithm)
{
    switch (algorithm) {
    case AlgorithmSha1:
        return 20;
    case AlgorithmSha256:
        return 32;
    default:
        return 0;
    }
}

} // namespace

KeyProvider::~KeyProvider() = default;

uint32_t KeyProvider::createHash(uint32_t algorithm, std::unique_ptr<ProviderHash>& hash)
{
    if (hashLength(algorithm) == 0) {
        return ErrorBadAlgorithm;
    }
    hash = std::make_unique<ProviderHash>();
    hash->algorithm = algorithm;
    return ErrorSuccess;
}

uint32_t KeyProvider::setHashValue(ProviderHash& hash, const std::string& value)
{
    // The value is raw bytes: SHA-256 takes 32, so its 64-digit hex text is refused. A refused
    // value leaves an earlier one in place.
    if (value.size() != hashLength(hash.algorithm)) {
        return ErrorBadLength;
    }
    hash.value = value;
    hash.valueSet = true;
    return ErrorSuccess;
}

uint32_t acquireKeyProvider(const CertificateContext& certificate,
                            std::unique_ptr<KeyProvider>& provider, uint32_t& keySpec,
                            bool& callerFree)
{
    PrivateKeyHolder key;
    const uint32_t error = certificate.acquirePrivateKey(key);
    if (error != ErrorSuccess) {
        return error;
    }
    // OpensslKeyProvider relies on an RSA key, so the type is checked before the key is moved into
    // it.
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        return ErrorBadKey;
    }
    keySpec = KeySpecKeyExchange;
    callerFree = true;
    provider = std::make_unique<OpensslKeyProvider>(std::move(key), keySpec);
    return ErrorSuccess;
}

} // namespace Platform
