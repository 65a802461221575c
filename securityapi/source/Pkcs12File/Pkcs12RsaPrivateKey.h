#pragma once

#include "Common/ByteArray.h"
#include "Common/HeapObjectPtr.h"
#include "Pkcs12File/Pkcs12RsaPublicKey.h"

#include <openssl/evp.h>

#include <cstdint>

namespace SecurityApi {

// A counted holder of one OpenSSL RSA key pair, or of none. Copies share the
// key through OpenSSL's own reference count.
class Pkcs12RsaPrivateKey : public Pkcs12RsaPublicKey {
public:
    Pkcs12RsaPrivateKey() noexcept = default;
    // Takes a reference of its own on the key (which may be null).
    explicit Pkcs12RsaPrivateKey(EVP_PKEY* key) noexcept : Pkcs12RsaPublicKey(key) {}
    Pkcs12RsaPrivateKey(const Pkcs12RsaPrivateKey& other) noexcept = default;
    Pkcs12RsaPrivateKey& operator=(const Pkcs12RsaPrivateKey&) = delete;
    ~Pkcs12RsaPrivateKey() override;

    // Shares the key of `other` and gives up the one held before.
    void assign(const Pkcs12RsaPrivateKey& other) noexcept { share(other.get()); }
    // A holder on the same key. It still carries the private parts; what
    // must hand out a bare public key makes one with Pkcs12RsaPublicKey::create.
    HeapObjectPtr<Pkcs12RsaPublicKey> publicKey() const;
    // Replaces the held key by a new key pair of `bits` bits with the public
    // exponent `exponent` (big-endian). A failed generation leaves the holder
    // empty with OpenSSL's reason queued, for the next error check to find.
    void generate(uint32_t bits, const ByteArray& exponent);
};

} // namespace SecurityApi
