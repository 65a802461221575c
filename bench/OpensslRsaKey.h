/*
 * Rebuilds an RSA private key from its stored numbers as an OpenSSL key object. The numbers become
 * BIGNUMs, the missing private exponent is computed, and a parameter list carries them all into
 * the new key. Smart pointers own the numbers, and the caller owns the returned key.
 */
#pragma once

// A private key of ours as OpenSSL's own key object, for the benchmarks
// whose reference is OpenSSL signing with the same key.
#include "Common/Values/ByteArray.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>
#include <stdexcept>

namespace RsaBench {

struct BnDeleter {
    // Wipes the number's memory before freeing it, since most of these values are secret.
    void operator()(BIGNUM* bn) const noexcept { BN_clear_free(bn); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;

inline BnPtr number(const SecurityApi::ByteArray& bytes)
{
    // BN_bin2bn reads the bytes as an unsigned number, most significant byte first.
    return BnPtr(BN_bin2bn(bytes.get(), static_cast<int>(bytes.size()), nullptr));
}

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// The key with its CRT values; its private exponent is derived from the
// primes, as key files do not keep it.
inline PkeyPtr opensslKeyOf(const SecurityApi::RsaPrivateKey& key)
{
    BnPtr n = number(key.getModulus());
    BnPtr e = number(key.getPublicExponent());
    BnPtr p = number(key.getPrime1());
    BnPtr q = number(key.getPrime2());
    BnPtr dp = number(key.getExponent1());
    BnPtr dq = number(key.getExponent2());
    BnPtr qinv = number(key.getCoefficient());
    // BN_sub_word changes its number in place, so p - 1 and q - 1 are made from copies; p and q
    // themselves are still needed as factors below.
    BnPtr p1(BN_dup(p.get()));
    BnPtr q1(BN_dup(q.get()));
    BnPtr phi(BN_new());
    BnPtr d(BN_new());
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), &BN_CTX_free);
    BN_sub_word(p1.get(), 1);
    BN_sub_word(q1.get(), 1);
    BN_mul(phi.get(), p1.get(), q1.get(), ctx.get());
    // d is the inverse of e modulo (p - 1)(q - 1): for p = 11, q = 3 and e = 3 the modulus is 20
    // and d is 7, as 3 * 7 = 21 leaves 1.
    BN_mod_inverse(d.get(), e.get(), phi.get(), ctx.get());
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(),
                                                                          &OSSL_PARAM_BLD_free);
    // The builder keeps only pointers to the numbers until OSSL_PARAM_BLD_to_param copies them, so
    // they must all stay alive until then.
    OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get());
    OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
    OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_D, d.get());
    OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p.get());
    OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q.get());
    OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get());
    OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get());
    OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv.get());
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build.get());
    EVP_PKEY_CTX* ctxKey = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* made = nullptr;
    if (ctxKey == nullptr || EVP_PKEY_fromdata_init(ctxKey) != 1 ||
        EVP_PKEY_fromdata(ctxKey, &made, EVP_PKEY_KEYPAIR, params) != 1) {
        throw std::runtime_error("OpenSSL refuses the key");
    }
    EVP_PKEY_CTX_free(ctxKey);
    OSSL_PARAM_free(params);
    // The parameters can be freed before this because the key holds its own copies of the numbers.
    return PkeyPtr(made);
}

} // namespace RsaBench
