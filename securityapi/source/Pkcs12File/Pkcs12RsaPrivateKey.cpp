#include "Pkcs12File/Pkcs12RsaPrivateKey.h"

#include <openssl/bn.h>
#include <openssl/rsa.h>

#include <memory>

namespace SecurityApi {

namespace {

struct BnDeleter {
    void operator()(BIGNUM* bn) const noexcept { BN_free(bn); }
};
struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const noexcept { EVP_PKEY_CTX_free(ctx); }
};

} // namespace

Pkcs12RsaPrivateKey::~Pkcs12RsaPrivateKey() = default;

HeapObjectPtr<Pkcs12RsaPublicKey> Pkcs12RsaPrivateKey::publicKey() const
{
    return makeHeapObject<Pkcs12RsaPublicKey>(get());
}

void Pkcs12RsaPrivateKey::generate(uint32_t bits, const ByteArray& exponent)
{
    share(nullptr);
    static const unsigned char none = 0;
    const std::unique_ptr<BIGNUM, BnDeleter> e(BN_bin2bn(
        exponent.empty() ? &none : exponent.get(), static_cast<int>(exponent.size()), nullptr));
    const std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> context(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (e && context && EVP_PKEY_keygen_init(context.get()) == 1 &&
        EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), static_cast<int>(bits)) == 1 &&
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), e.get()) == 1 &&
        EVP_PKEY_generate(context.get(), &key) == 1) {
        share(key);
    }
    EVP_PKEY_free(key);
}

} // namespace SecurityApi
