#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"

#include <openssl/evp.h>

#include <cstddef>

namespace SecurityApi {

// Owning holder of an OpenSSL RSA key (an EVP_PKEY of type RSA), freed when
// the holder goes. A key OpenSSL refuses to build leaves the holder empty;
// every operation on an empty holder fails as the operation on a bad key
// would, so callers have one failure path.
class OpensslRsaPtr {
public:
    // The public key n = modulus, e = exponent.
    explicit OpensslRsaPtr(const RsaPublicKey& key);
    // Takes over a key the caller made.
    explicit OpensslRsaPtr(EVP_PKEY* adopted) noexcept : key_(adopted) {}
    // A private key from its big-endian components. The private exponent is
    // given to OpenSSL together with the CRT parts: OpenSSL checks every CRT
    // result with the public exponent and falls back to d when a CRT part is
    // corrupt, so a damaged key file gives a wrong answer, never a crash.
    static OpensslRsaPtr fromPrivateParts(const ByteArray& modulus, const ByteArray& publicExponent,
                                          const ByteArray& privateExponent, const ByteArray& prime1,
                                          const ByteArray& prime2, const ByteArray& exponent1,
                                          const ByteArray& exponent2, const ByteArray& coefficient);

    OpensslRsaPtr(OpensslRsaPtr&& other) noexcept;
    OpensslRsaPtr& operator=(OpensslRsaPtr&& other) noexcept;
    OpensslRsaPtr(const OpensslRsaPtr&) = delete;
    OpensslRsaPtr& operator=(const OpensslRsaPtr&) = delete;
    ~OpensslRsaPtr();

    EVP_PKEY* get() const noexcept { return key_; }
    bool isNull() const noexcept { return key_ == nullptr; }
    // The modulus length in bytes (RSA_size); 0 for an empty holder.
    int size() const noexcept;

    // The public-key operation with an OpenSSL padding mode (RSA_PKCS1_PADDING
    // or RSA_NO_PADDING) into out, which has room for `capacity` bytes.
    // Returns the number of bytes written, or -1.
    int publicEncrypt(const unsigned char* in, size_t length, unsigned char* out, size_t capacity,
                      int padding) const;
    // The private-key operation, likewise.
    int privateDecrypt(const unsigned char* in, size_t length, unsigned char* out, size_t capacity,
                       int padding) const;

private:
    EVP_PKEY* key_ = nullptr;
};

} // namespace SecurityApi
