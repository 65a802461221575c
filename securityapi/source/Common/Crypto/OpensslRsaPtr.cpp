/*
 * Builds RSA keys from big-endian byte arrays and runs the public and private operations on them
 * through OpenSSL's EVP interface. Keys made from components go through buildKey, which gives null
 * when OpenSSL refuses them, and the holder then stays empty. publicEncrypt and privateDecrypt
 * test for an empty holder first and make a fresh EVP context per call, so no operation state
 * lingers in the holder. OpenSSL failures come back as null or -1, not as exceptions.
 */
#include "Common/Crypto/OpensslRsaPtr.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>
#include <utility>
#include <vector>

namespace SecurityApi {

namespace {

struct BnDeleter {
    void operator()(BIGNUM* bn) const noexcept { BN_clear_free(bn); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;

struct ParamBuildDeleter {
    void operator()(OSSL_PARAM_BLD* bld) const noexcept { OSSL_PARAM_BLD_free(bld); }
};
// OSSL_PARAM_free releases the whole parameter array through its first element, so the smart
// pointer holds a plain OSSL_PARAM and not an array type.
struct ParamDeleter {
    void operator()(OSSL_PARAM* params) const noexcept { OSSL_PARAM_free(params); }
};
struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const noexcept { EVP_PKEY_CTX_free(ctx); }
};
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;

// Both pointers are borrowed: the name and the byte array must outlive the buildKey call.
struct Component {
    const char* name;
    const ByteArray* value;
};

// Builds an RSA EVP key from named big-endian components; null when OpenSSL
// refuses them.
EVP_PKEY* buildKey(const std::vector<Component>& components, int selection)
{
    std::unique_ptr<OSSL_PARAM_BLD, ParamBuildDeleter> builder(OSSL_PARAM_BLD_new());
    if (!builder) {
        return nullptr;
    }
    // The builder refers to the numbers until the parameters are made. Secure
    // numbers make OpenSSL wipe its copies of private components when freed.
    std::vector<BnPtr> numbers;
    for (const Component& component : components) {
        // The number joins the vector before it is checked or filled, so an early return still
        // wipes and frees what was built so far.
        numbers.emplace_back(BN_secure_new());
        if (!numbers.back() ||
            BN_bin2bn(component.value->get(), static_cast<int>(component.value->size()),
                      numbers.back().get()) == nullptr ||
            OSSL_PARAM_BLD_push_BN(builder.get(), component.name, numbers.back().get()) != 1) {
            return nullptr;
        }
    }
    std::unique_ptr<OSSL_PARAM, ParamDeleter> params(OSSL_PARAM_BLD_to_param(builder.get()));
    PkeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    // The selection tells OpenSSL which components make up the key: EVP_PKEY_PUBLIC_KEY takes n
    // and e, EVP_PKEY_KEYPAIR the private ones as well.
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, selection, params.get()) != 1) {
        ERR_clear_error();
        return nullptr;
    }
    return key;
}

} // namespace

OpensslRsaPtr::OpensslRsaPtr(const RsaPublicKey& key)
{
    // Named locals, because buildKey is handed their addresses.
    const ByteArray modulus = key.getModulus();
    const ByteArray exponent = key.getExponent();
    key_ = buildKey({{OSSL_PKEY_PARAM_RSA_N, &modulus}, {OSSL_PKEY_PARAM_RSA_E, &exponent}},
                    EVP_PKEY_PUBLIC_KEY);
}

OpensslRsaPtr
OpensslRsaPtr::fromPrivateParts(const ByteArray& modulus, const ByteArray& publicExponent,
                                const ByteArray& privateExponent, const ByteArray& prime1,
                                const ByteArray& prime2, const ByteArray& exponent1,
                                const ByteArray& exponent2, const ByteArray& coefficient)
{
    return OpensslRsaPtr(buildKey({{OSSL_PKEY_PARAM_RSA_N, &modulus},
                                   {OSSL_PKEY_PARAM_RSA_E, &publicExponent},
                                   {OSSL_PKEY_PARAM_RSA_D, &privateExponent},
                                   {OSSL_PKEY_PARAM_RSA_FACTOR1, &prime1},
                                   {OSSL_PKEY_PARAM_RSA_FACTOR2, &prime2},
                                   {OSSL_PKEY_PARAM_RSA_EXPONENT1, &exponent1},
                                   {OSSL_PKEY_PARAM_RSA_EXPONENT2, &exponent2},
                                   {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, &coefficient}},
                                  EVP_PKEY_KEYPAIR));
}

OpensslRsaPtr::OpensslRsaPtr(OpensslRsaPtr&& other) noexcept
    : key_(std::exchange(other.key_, nullptr))
{
}

OpensslRsaPtr& OpensslRsaPtr::operator=(OpensslRsaPtr&& other) noexcept
{
    if (this != &other) {
        // The inner exchange empties the other holder; the outer one installs its key and yields
        // the old key to be freed, so a key keeps exactly one owner.
        EVP_PKEY_free(std::exchange(key_, std::exchange(other.key_, nullptr)));
    }
    return *this;
}

OpensslRsaPtr::~OpensslRsaPtr()
{
    // EVP_PKEY_free ignores null, so an empty or moved-from holder needs no test.
    EVP_PKEY_free(key_);
}

int OpensslRsaPtr::size() const noexcept
{
    return key_ == nullptr ? 0 : EVP_PKEY_get_size(key_);
}

int OpensslRsaPtr::publicEncrypt(const unsigned char* in, size_t length, unsigned char* out,
                                 size_t capacity, int padding) const
{
    if (key_ == nullptr) {
        return -1;
    }
    PkeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, key_, nullptr));
    // Goes in as the room in out and comes back as the bytes written. With RSA_PKCS1_PADDING a
    // 256-byte modulus takes at most 256 - 11 = 245 input bytes and still yields 256.
    size_t written = capacity;
    // The padding can be set only after the init call has chosen the operation.
    if (!context || EVP_PKEY_encrypt_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), padding) != 1 ||
        EVP_PKEY_encrypt(context.get(), out, &written, in, length) != 1) {
        // The caller learns of the failure from -1 alone; entries left in the thread's error queue
        // could be mistaken for those of a later call.
        ERR_clear_error();
        return -1;
    }
    return static_cast<int>(written);
}

int OpensslRsaPtr::privateDecrypt(const unsigned char* in, size_t length, unsigned char* out,
                                  size_t capacity, int padding) const
{
    if (key_ == nullptr) {
        return -1;
    }
    PkeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, key_, nullptr));
    // With RSA_PKCS1_PADDING the plaintext is shorter than the modulus, so the updated count, not
    // the capacity, gives its length.
    size_t written = capacity;
    if (!context || EVP_PKEY_decrypt_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), padding) != 1 ||
        EVP_PKEY_decrypt(context.get(), out, &written, in, length) != 1) {
        ERR_clear_error();
        return -1;
    }
    return static_cast<int>(written);
}

} // namespace SecurityApi
