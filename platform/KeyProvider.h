#pragma once

#include "platform/CertificateStore.h"

#include <cstdint>
#include <memory>
#include <string>

// The cryptographic provider of a certificate's private key, in place of the
// CryptoAPI calls that the certificate-store signing uses. Its contract is
// CryptoAPI's: hash objects of SHA-1 or SHA-256 only, PKCS#1 v1.5
// signatures and raw private-key results given little-endian (least
// significant byte first), failures as the system's error numbers
// (platform/SystemMessages.h; ErrorCancelled when the user cancelled a
// window of the provider).
namespace Platform {

// Algorithm ids (CALG_SHA1, CALG_SHA_256).
inline constexpr uint32_t AlgorithmSha1 = 0x8004;
inline constexpr uint32_t AlgorithmSha256 = 0x800C;
// Key specifications (AT_KEYEXCHANGE, AT_SIGNATURE).
inline constexpr uint32_t KeySpecKeyExchange = 1;
inline constexpr uint32_t KeySpecSignature = 2;

// A hash object (HCRYPTHASH): its algorithm and, once set, its value.
struct ProviderHash {
    uint32_t algorithm = 0;
    std::string value;
    bool valueSet = false;
};

// A key handle of the provider (HCRYPTKEY).
struct ProviderKey {
    uint32_t keySpec = 0;
};

class KeyProvider {
public:
    virtual ~KeyProvider();

    // CryptCreateHash: ErrorBadAlgorithm for anything but SHA-1 and SHA-256.
    virtual uint32_t createHash(uint32_t algorithm, std::unique_ptr<ProviderHash>& hash);
    // CryptSetHashParam with HP_HASHVAL: ErrorBadLength when the value does
    // not have the algorithm's length.
    virtual uint32_t setHashValue(ProviderHash& hash, const std::string& value);
    // CryptSignHash: the PKCS#1 v1.5 signature of the hash value with the
    // key of that specification, little-endian. ErrorBadHashState while no
    // value is set, ErrorKeysetMissing for a key specification the provider
    // does not hold.
    virtual uint32_t signHash(const ProviderHash& hash, uint32_t keySpec,
                              std::string& signature) = 0;
    // CryptGetUserKey.
    virtual uint32_t getUserKey(uint32_t keySpec, std::unique_ptr<ProviderKey>& key) = 0;
    // CryptDecrypt with CRYPT_DECRYPT_RSA_NO_PADDING_CHECK: the raw
    // private-key operation on the little-endian block, in place.
    // ErrorBadLength unless the block is as long as the modulus,
    // ErrorBadData when its value is not below the modulus.
    virtual uint32_t decryptRaw(const ProviderKey& key, std::string& buffer) = 0;
};

// CryptAcquireCertificatePrivateKey: the provider of the certificate's
// private key (CertificateContext::acquirePrivateKey and its errors), its
// key specification and whether the caller must release it (always: every
// provider is the caller's own). ErrorBadKey for a key that is not RSA.
uint32_t acquireKeyProvider(const CertificateContext& certificate,
                            std::unique_ptr<KeyProvider>& provider, uint32_t& keySpec,
                            bool& callerFree);

} // namespace Platform
