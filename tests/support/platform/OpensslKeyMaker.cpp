/*
 * Makes RSA key pairs of an exact bit length for tests. Sizes that are a multiple of 8 go to
 * OpenSSL's own generator; the others, and those it fails on, are computed from two primes and
 * loaded as parameters. OpenSSL failures that are checked end in failOpenssl, which throws.
 */
#include "support/OpensslKeyMaker.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace ZsTest {

namespace {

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
    auto primeFor = [&](BIGNUM* prime, BIGNUM* minusOne, int primeBits) {
        // Draws again until prime - 1 shares no factor with e; otherwise e would have no inverse
        // modulo phi and there would be no private exponent.
        do {
            if (BN_generate_prime_ex(prime, primeBits, 0, nullptr, nullptr, nullptr) != 1) {
                failOpenssl("BN_generate_prime_ex");
            }
            BN_sub(minusOne, prime, BN_value_one());
            BN_gcd(gcd, minusOne, e, ctx);
        } while (!BN_is_one(gcd));
    };
    // For 2049 bits the primes have 1025 and 1024 bits. Each is at least 3/4 of its power of two,
    // so the product is at least 9/16 of 2^2049 and needs all 2049 bits.
    primeFor(p, p1, (bits + 1) / 2);
    primeFor(q, q1, bits / 2);
    BN_mul(n, p, q, ctx);
    BN_mul(phi, p1, q1, ctx);
    if (BN_num_bits(n) != bits || BN_mod_inverse(d, e, phi, ctx) == nullptr) {
        failOpenssl("key from primes");
    }
    // The values for the Chinese remainder form: d mod (p - 1), d mod (q - 1) and the inverse of q
    // mod p. They depend on which prime is first, so p must be pushed as FACTOR1 and q as FACTOR2.
    BN_mod(dmp1, d, p1, ctx);
    BN_mod(dmq1, d, q1, ctx);
    BN_mod_inverse(iqmp, q, p, ctx);

    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, n);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, e);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_D, d);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_FACTOR1, p);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_FACTOR2, q);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_EXPONENT1, dmp1);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_EXPONENT2, dmq1);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, iqmp);
    // The builder refers to the numbers until this call, so none may be freed earlier.
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(builder);
    PkeyCtxPtr fromData(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_fromdata_init(fromData.get()) != 1 ||
        EVP_PKEY_fromdata(fromData.get(), &key, EVP_PKEY_KEYPAIR, params) != 1) {
        failOpenssl("EVP_PKEY_fromdata");
    }
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(builder);
    // The key holds its own copies by now; the numbers include the private ones, so they are wiped
    // as they are freed.
    for (BIGNUM* bn : {e, p, q, n, d, phi, p1, q1, dmp1, dmq1, iqmp, gcd}) {
        BN_clear_free(bn);
    }
    BN_CTX_free(ctx);
    return EvpPkeyPtr(key);
}

} // namespace

void failOpenssl(const char* what)
{
    ERR_print_errors_fp(stderr);
    throw std::runtime_error(std::string("OpenSSL test fixture: ") + what);
}

EvpPkeyPtr makeOpensslRsaKey(int bits)
{
    // 2048 goes to EVP_RSA_gen; 2049 leaves the pointer null and so takes the prime route.
    EvpPkeyPtr key(bits % 8 == 0 ? EVP_RSA_gen(static_cast<unsigned>(bits)) : nullptr);
    return key ? std::move(key) : keyFromPrimes(bits);
}

} // namespace ZsTest
