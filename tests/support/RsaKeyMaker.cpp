/*
 * Makes RSA key pairs for tests with OpenSSL and offers signing, verifying and the raw private
 * operation on them as an independent reference. Each pair is held both as an OpenSSL key and as
 * the program's own key types, filled from the same numbers, so results of one side can be checked
 * against the other. rsaTestKey() keeps one pair per size for the whole process, while
 * makeRsaTestKey() builds a new one at each call. OpenSSL errors end in an exception.
 */
#include "support/RsaKeyMaker.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <map>
#include <mutex>
#include <stdexcept>

using SecurityApi::ByteArray;

namespace ZsTest {

namespace {

// Lets unique_ptr release the context on every way out, including the exceptions thrown by fail().
struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const noexcept { EVP_PKEY_CTX_free(ctx); }
};
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const noexcept { EVP_MD_CTX_free(ctx); }
};
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

// Prints OpenSSL's error queue before throwing, since the exception carries only the short text.
// Being noreturn, it lets callers go on without a return after it.
[[noreturn]] void fail(const char* what)
{
    ERR_print_errors_fp(stderr);
    throw std::runtime_error(std::string("OpenSSL test fixture: ") + what);
}

ByteArray param(const EVP_PKEY* key, const char* name)
{
    // Must start as null: OpenSSL then allocates the number, and this function has to free it.
    BIGNUM* number = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &number) != 1) {
        fail(name);
    }
    // The result is big-endian without leading zero bytes, so its length follows the value: 65537
    // needs 17 bits and gives the three bytes 01 00 01.
    ByteArray bytes(static_cast<uint32_t>(BN_num_bytes(number)), 0);
    BN_bn2bin(number, bytes.get());
    BN_clear_free(number);
    return bytes;
}

void setPadding(EVP_PKEY_CTX* ctx, const EVP_MD* md, bool pss)
{
    if (EVP_PKEY_CTX_set_rsa_padding(ctx, pss ? RSA_PKCS1_PSS_PADDING : RSA_PKCS1_PADDING) != 1) {
        fail("padding");
    }
    // The PSS settings are accepted only once the padding mode is PSS, hence the order. The salt
    // is as long as the digest, 32 bytes for SHA-256, and MGF1 uses the same hash as the message.
    if (pss && (EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, RSA_PSS_SALTLEN_DIGEST) != 1 ||
                EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, md) != 1)) {
        fail("pss parameters");
    }
}

// OpenSSL's key generation rounds some sizes (2049 bits gives 2048), so
// those keys are put together from primes of ceil(bits / 2) and
// floor(bits / 2) bits, whose top two bits are set: their product has
// exactly `bits` bits.
EvpPkeyPtr keyFromPrimes(int bits)
{
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* e = BN_new();
    BN_set_word(e, 65537);
    BIGNUM *p = BN_new(), *q = BN_new(), *n = BN_new(), *d = BN_new(), *phi = BN_new();
    BIGNUM *p1 = BN_new(), *q1 = BN_new(), *dmp1 = BN_new(), *dmq1 = BN_new(), *iqmp = BN_new();
    BIGNUM* gcd = BN_new();
    // Draws primes until prime - 1 shares no factor with e; otherwise e would have no inverse
    // modulo phi and no private exponent would exist. It also leaves prime - 1 in minusOne, which
    // phi and the CRT exponents need later.
    auto primeFor = [&](BIGNUM* prime, BIGNUM* minusOne, int primeBits) {
        do {
            if (BN_generate_prime_ex(prime, primeBits, 0, nullptr, nullptr, nullptr) != 1) {
                fail("BN_generate_prime_ex");
            }
            BN_sub(minusOne, prime, BN_value_one());
            BN_gcd(gcd, minusOne, e, ctx);
        } while (!BN_is_one(gcd));
    };
    // For 2049 bits this asks for 1025 and 1024 bits. With the top two bits set each prime is at
    // least 3/4 of its range, so the product is at least 9/16 of 2^2049, which is above 2^2048 and
    // so has 2049 bits.
    primeFor(p, p1, (bits + 1) / 2);
    primeFor(q, q1, bits / 2);
    BN_mul(n, p, q, ctx);
    BN_mul(phi, p1, q1, ctx);
    if (BN_num_bits(n) != bits || BN_mod_inverse(d, e, phi, ctx) == nullptr) {
        fail("key from primes");
    }
    // CRT values: d mod (p - 1), d mod (q - 1) and the inverse of q modulo p. They depend on which
    // prime is first, so p must stay FACTOR1 and q FACTOR2 below.
    BN_mod(dmp1, d, p1, ctx);
    BN_mod(dmq1, d, q1, ctx);
    BN_mod_inverse(iqmp, q, p, ctx);

    // The builder refers to the pushed numbers until OSSL_PARAM_BLD_to_param() copies them, so
    // none may be freed before that call.
    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, n);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, e);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_D, d);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_FACTOR1, p);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_FACTOR2, q);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_EXPONENT1, dmp1);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_EXPONENT2, dmq1);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, iqmp);
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(builder);
    PkeyCtxPtr fromData(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_fromdata_init(fromData.get()) != 1 ||
        EVP_PKEY_fromdata(fromData.get(), &key, EVP_PKEY_KEYPAIR, params) != 1) {
        fail("EVP_PKEY_fromdata");
    }
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(builder);
    for (BIGNUM* bn : {e, p, q, n, d, phi, p1, q1, dmp1, dmq1, iqmp, gcd}) {
        BN_clear_free(bn);
    }
    BN_CTX_free(ctx);
    return EvpPkeyPtr(key);
}

} // namespace

std::unique_ptr<TestRsaKey> makeRsaTestKey(int bits)
{
    // 2048 is divisible by 8 and goes to OpenSSL's generator; 2049 leaves 1 and is built from
    // primes. A null result from the generator also leads to the prime route.
    EvpPkeyPtr key(bits % 8 == 0 ? EVP_RSA_gen(static_cast<unsigned>(bits)) : nullptr);
    if (!key) {
        key = keyFromPrimes(bits);
    }
    auto made = std::make_unique<TestRsaKey>();
    const ByteArray n = param(key.get(), OSSL_PKEY_PARAM_RSA_N);
    const ByteArray e = param(key.get(), OSSL_PKEY_PARAM_RSA_E);
    made->privateKey =
        SecurityApi::RsaPrivateKey(n, e, param(key.get(), OSSL_PKEY_PARAM_RSA_D),
                                   param(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR1),
                                   param(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR2),
                                   param(key.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1),
                                   param(key.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2),
                                   param(key.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1));
    made->publicKey = SecurityApi::RsaPublicKey(n, e);
    // Moved last, because the param() calls above still read from `key`.
    made->openssl = std::move(key);
    return made;
}

const TestRsaKey& rsaTestKey(int bits)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<TestRsaKey>> keys;
    // The lock is held during generation, so two threads asking for the same size get one key.
    // Entries are not removed, which keeps returned references valid until the program ends. If
    // generation throws, the slot stays empty and the next call tries again.
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = keys[bits];
    if (!slot) {
        slot = makeRsaTestKey(bits);
    }
    return *slot;
}

ByteArray opensslPrivateRaw(const TestRsaKey& key, const ByteArray& block)
{
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.openssl.get(), nullptr));
    // The size is the modulus length rounded up to whole bytes, 257 for 2049 bits. Without
    // padding, the block read as a number must be smaller than the modulus, or the operation
    // fails.
    ByteArray out(static_cast<uint32_t>(EVP_PKEY_get_size(key.openssl.get())), 0);
    size_t length = out.size();
    // The raw private operation is RSA "decryption" without padding.
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1 ||
        EVP_PKEY_decrypt(ctx.get(), out.get(), &length, block.get(), block.size()) != 1) {
        fail("raw private operation");
    }
    return out.subArray(0, static_cast<uint32_t>(length));
}

ByteArray opensslSign(const TestRsaKey& key, const ByteArray& data, const EVP_MD* md, bool pss)
{
    MdCtxPtr ctx(EVP_MD_CTX_new());
    // Belongs to the digest context, which frees it; it must not be freed here.
    EVP_PKEY_CTX* pctx = nullptr;
    if (!ctx || EVP_DigestSignInit(ctx.get(), &pctx, md, nullptr, key.openssl.get()) != 1) {
        fail("sign init");
    }
    setPadding(pctx, md, pss);
    size_t length = 0;
    // With a null buffer this only asks for the largest signature size. The second call writes the
    // signature and sets the true length, to which the result is cut.
    if (EVP_DigestSign(ctx.get(), nullptr, &length, data.get(), data.size()) != 1) {
        fail("sign size");
    }
    ByteArray signature(static_cast<uint32_t>(length), 0);
    if (EVP_DigestSign(ctx.get(), signature.get(), &length, data.get(), data.size()) != 1) {
        fail("sign");
    }
    return signature.subArray(0, static_cast<uint32_t>(length));
}

bool opensslVerify(const TestRsaKey& key, const ByteArray& data, const ByteArray& signature,
                   const EVP_MD* md, bool pss)
{
    MdCtxPtr ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pctx, md, nullptr, key.openssl.get()) != 1) {
        fail("verify init");
    }
    setPadding(pctx, md, pss);
    const int result =
        EVP_DigestVerify(ctx.get(), signature.get(), signature.size(), data.get(), data.size());
    // A signature that doesn't fit may leave entries in OpenSSL's error queue; clearing them keeps
    // them out of the next message from fail(). Such a signature gives false, while setup errors
    // throw.
    ERR_clear_error();
    return result == 1;
}

} // namespace ZsTest
