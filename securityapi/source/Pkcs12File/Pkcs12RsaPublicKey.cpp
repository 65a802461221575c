/*
 * Holds one OpenSSL key by reference count and converts between such a key and plain big-endian
 * numbers. The constructors and assign go through share, so a copy points at the same key and
 * takes a reference of its own. create goes from modulus and exponent bytes through a parameter
 * list to a new public key; parameter reads the same two numbers back.
 */
#include "Pkcs12File/Pkcs12RsaPublicKey.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/param_build.h>

#include <memory>
#include <utility>
#include <vector>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/Pkcs12RsaPublicKey"};

struct BnDeleter {
    void operator()(BIGNUM* bn) const noexcept { BN_free(bn); }
};
struct ParamBldDeleter {
    void operator()(OSSL_PARAM_BLD* bld) const noexcept { OSSL_PARAM_BLD_free(bld); }
};
struct ParamsDeleter {
    void operator()(OSSL_PARAM* params) const noexcept { OSSL_PARAM_free(params); }
};
struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const noexcept { EVP_PKEY_CTX_free(ctx); }
};

std::unique_ptr<BIGNUM, BnDeleter> toBignum(const ByteArray& bytes)
{
    // With length 0 this byte is not read and the number becomes 0; it spares OpenSSL the pointer
    // of an empty array.
    static const unsigned char none = 0;
    return std::unique_ptr<BIGNUM, BnDeleter>(
        BN_bin2bn(bytes.empty() ? &none : bytes.get(), static_cast<int>(bytes.size()), nullptr));
}

} // namespace

Pkcs12RsaPublicKey::Pkcs12RsaPublicKey(EVP_PKEY* key) noexcept
{
    // key_ is null at this point through its member initialiser, so share has nothing to release.
    share(key);
}

Pkcs12RsaPublicKey::Pkcs12RsaPublicKey(const Pkcs12RsaPublicKey& other) noexcept
    : Pkcs12RsaPublicKey(other.key_)
{
}

Pkcs12RsaPublicKey::~Pkcs12RsaPublicKey()
{
    EVP_PKEY_free(key_);
}

void Pkcs12RsaPublicKey::share(EVP_PKEY* key) noexcept
{
    // The new reference first: sharing the held key must not free it.
    if (key != nullptr && EVP_PKEY_up_ref(key) != 1) {
        // Without a reference of its own the holder must stay empty, or the destructor would free
        // one that belongs to the caller.
        key = nullptr;
    }
    EVP_PKEY_free(std::exchange(key_, key));
}

HeapObjectPtr<Pkcs12RsaPublicKey> Pkcs12RsaPublicKey::create(const ByteArray& exponent,
                                                             const ByteArray& modulus)
{
    const auto n = toBignum(modulus);
    const auto e = toBignum(exponent);
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldDeleter> builder(OSSL_PARAM_BLD_new());
    // The builder keeps pointers to n and e until the conversion below, so both numbers must
    // outlive it.
    if (!n || !e || !builder ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
        raise<SimpleException>(kSource, MessageId::NoMoreMemoryAvailable);
    }
    std::unique_ptr<OSSL_PARAM, ParamsDeleter> params(OSSL_PARAM_BLD_to_param(builder.get()));
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> context(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
        raise<SimpleException>(kSource, MessageId::NoMoreMemoryAvailable);
    }
    // The new key has one reference; the holder raises it to two and the free below brings it back
    // to one.
    auto holder = makeHeapObject<Pkcs12RsaPublicKey>(key);
    EVP_PKEY_free(key); // the holder has its own reference
    return holder;
}

ByteArray Pkcs12RsaPublicKey::getModulus() const
{
    return parameter(OSSL_PKEY_PARAM_RSA_N);
}

ByteArray Pkcs12RsaPublicKey::getExponent() const
{
    return parameter(OSSL_PKEY_PARAM_RSA_E);
}

ByteArray Pkcs12RsaPublicKey::parameter(const char* name) const
{
    if (key_ == nullptr) {
        return ByteArray();
    }
    BIGNUM* value = nullptr;
    if (EVP_PKEY_get_bn_param(key_, name, &value) != 1) {
        // The failed lookup leaves an entry in OpenSSL's error queue, which a later check would
        // take for its own.
        ERR_clear_error();
        return ByteArray();
    }
    // No leading zeros are written: the exponent 65537 gives the three bytes 01 00 01.
    std::vector<unsigned char> bytes(static_cast<size_t>(BN_num_bytes(value)));
    const int written = BN_bn2bin(value, bytes.data());
    BN_free(value);
    return ByteArray(bytes.data(), static_cast<uint32_t>(written));
}

} // namespace SecurityApi
