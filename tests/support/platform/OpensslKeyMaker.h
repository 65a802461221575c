#pragma once

#include <openssl/evp.h>

#include <memory>

namespace ZsTest {

struct EvpPkeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyDeleter>;

struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const noexcept { EVP_PKEY_CTX_free(ctx); }
};
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;

// A fresh RSA key pair of exactly `bits` bits with public exponent 65537,
// made by OpenSSL at test time.
EvpPkeyPtr makeOpensslRsaKey(int bits);

// Prints OpenSSL's error queue and raises the failure of a test fixture.
[[noreturn]] void failOpenssl(const char* what);

} // namespace ZsTest
