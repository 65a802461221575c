#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"

#include <openssl/evp.h>

namespace SecurityApi {

// A counted holder of one OpenSSL RSA public key, or of none. Copies share
// the key through OpenSSL's own reference count.
class Pkcs12RsaPublicKey : public HeapObject {
public:
    Pkcs12RsaPublicKey() noexcept = default;
    // Takes a reference of its own on an RSA key (which may be null); the
    // caller keeps its reference.
    explicit Pkcs12RsaPublicKey(EVP_PKEY* key) noexcept;
    Pkcs12RsaPublicKey(const Pkcs12RsaPublicKey& other) noexcept;
    Pkcs12RsaPublicKey& operator=(const Pkcs12RsaPublicKey&) = delete;
    ~Pkcs12RsaPublicKey() override;

    // A new key that holds nothing but the modulus and the public exponent
    // (big-endian), so that no private part of the key they came from can
    // travel with it. SimpleException (message 5) when OpenSSL cannot make
    // it.
    static HeapObjectPtr<Pkcs12RsaPublicKey> create(const ByteArray& exponent,
                                                    const ByteArray& modulus);

    // Shares the key of `other` and gives up the one held before.
    void assign(const Pkcs12RsaPublicKey& other) noexcept { share(other.get()); }

    bool isNull() const noexcept { return key_ == nullptr; }
    EVP_PKEY* get() const noexcept { return key_; }
    // n and e as big-endian bytes of the minimal length; empty without a
    // key.
    ByteArray getModulus() const;
    ByteArray getExponent() const;

protected:
    // Shares `key` (which may be null) and gives up the key held before.
    void share(EVP_PKEY* key) noexcept;

private:
    ByteArray parameter(const char* name) const;

    EVP_PKEY* key_ = nullptr;
};

} // namespace SecurityApi
