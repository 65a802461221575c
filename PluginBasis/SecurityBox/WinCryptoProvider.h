#pragma once

#include "Common/Crypto/HashFilter.h"
#include "Common/Crypto/Hasher.h"
#include "Common/Media/Logger.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"
#include "SecurityBox/SignatureParameters.h"
#include "platform/KeyProvider.h"

#include <cstdint>
#include <memory>

namespace ZeroradaRudazazUdozar {

class WinCertException;

// The private key of one certificate of the user's store, held through its
// key provider, and the signing with it: CryptoAPI's PKCS#1 v1.5 signature,
// and when the provider refuses that, the padded hash signed as a raw RSA
// operation and checked against the certificate's public key.
class WinCryptoProvider : public SecurityApi::HeapObject {
public:
    // With a logger it traces "WinCryptoProvider created with
    // needsFreeFlag=" and the flag.
    WinCryptoProvider(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
                      std::unique_ptr<Platform::KeyProvider> provider, uint32_t keySpec,
                      bool needsFree, SecurityApi::RsaPublicKey publicKey);
    // Releases the provider when it is this object's to release.
    ~WinCryptoProvider() override;

    // The signature of the data's hash, big-endian, as long as the modulus.
    SecurityApi::ByteArray signData(const SecurityApi::ByteArray& data,
                                    const SignatureParameters& params);
    SecurityApi::ByteArray signHash(const SecurityApi::ByteArray& hash,
                                    const SignatureParameters& params);

    static SecurityApi::ByteArray
    hashData(SecurityApi::Hasher& hasher,
             const SecurityApi::HeapObjectPtr<SecurityApi::HashFilter>& filter,
             const SecurityApi::ByteArray& data);
    static uint32_t getAlgId(const SignatureParameters& params);
    static SecurityApi::ByteArray getDigestInfoPrefix(const SignatureParameters& params);

    const SecurityApi::RsaPublicKey& getPublicKey() const noexcept { return publicKey_; }
    bool needsFree() const noexcept { return needsFree_; }

private:
    SecurityApi::ByteArray signHashObject(const Platform::ProviderHash& hash,
                                          const SignatureParameters& params);
    SecurityApi::ByteArray signHashWithRawRsa(const WinCertException& failure,
                                              const SecurityApi::ByteArray& toSign,
                                              const SignatureParameters& params);
    // The public-key operation on the signature equals the padded block.
    bool checks(const SecurityApi::ByteArray& signature, const SecurityApi::ByteArray& padded,
                uint32_t keyLength) const;
    void debug(const std::string& text) const;
    void error(const std::string& text) const;

    SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger_;
    std::unique_ptr<Platform::KeyProvider> provider_;
    uint32_t keySpec_;
    bool needsFree_;
    SecurityApi::RsaPublicKey publicKey_;
};

} // namespace ZeroradaRudazazUdozar
