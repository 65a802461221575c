#include "RdhDisk/RsaPrivateKey.h"

#include "Common/Crypto/OpensslRsaPtr.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/CypherException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/RsaPublicKey.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/RsaPrivateKey"};

struct BnDeleter {
    void operator()(BIGNUM* bn) const noexcept { BN_clear_free(bn); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;

struct BnCtxDeleter {
    void operator()(BN_CTX* ctx) const noexcept { BN_CTX_free(ctx); }
};
using BnCtxPtr = std::unique_ptr<BN_CTX, BnCtxDeleter>;

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const noexcept { EVP_PKEY_CTX_free(ctx); }
};

// A secret number: kept in secure memory and computed in constant time.
BnPtr toNumber(const ByteArray& bytes)
{
    BnPtr number(BN_secure_new());
    if (number && BN_bin2bn(bytes.get(), static_cast<int>(bytes.size()), number.get()) == nullptr) {
        number.reset();
    }
    if (number) {
        BN_set_flags(number.get(), BN_FLG_CONSTTIME);
    }
    return number;
}

// The minimal big-endian form (zero gives an empty array).
ByteArray toBytes(const BIGNUM* number, bool sensitive = true)
{
    ByteArray bytes(static_cast<uint32_t>(BN_num_bytes(number)), 0);
    if (sensitive) {
        bytes.setSensitive();
    }
    if (!bytes.empty()) {
        BN_bn2bin(number, bytes.get());
    }
    return bytes;
}

ByteArray sensitiveCopy(const ByteArray& bytes)
{
    ByteArray copy(bytes);
    copy.setSensitive();
    return copy;
}

ByteArray withoutLeadingZeros(const ByteArray& bytes)
{
    ByteArray copy(bytes);
    copy.trimLeft(0x00);
    return copy;
}

// Equal contents; an empty component equals any other empty one.
bool sameBytes(const ByteArray& a, const ByteArray& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.get(), b.get(), a.size()) == 0);
}

ByteArray checked(const ByteArray& component,
                  SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    if (component.empty()) {
        raise<ContentException>({kSource, where}, MessageId::ValueMissing);
    }
    return component;
}

} // namespace

struct RsaPrivateKey::OpensslForm {
    std::mutex lock;
    OpensslRsaPtr key{nullptr};
};

RsaPrivateKey::RsaPrivateKey() : openssl_(std::make_shared<OpensslForm>()) {}

RsaPrivateKey::RsaPrivateKey(const ByteArray& modulus, const ByteArray& publicExponent,
                             const ByteArray& privateExponent, const ByteArray& prime1,
                             const ByteArray& prime2, const ByteArray& exponent1,
                             const ByteArray& exponent2, const ByteArray& coefficient)
    : modulus_(withoutLeadingZeros(modulus)), publicExponent_(withoutLeadingZeros(publicExponent)),
      prime1_(sensitiveCopy(withoutLeadingZeros(prime1))),
      prime2_(sensitiveCopy(withoutLeadingZeros(prime2))),
      privateExponent_(sensitiveCopy(withoutLeadingZeros(privateExponent))),
      exponent1_(sensitiveCopy(exponent1)), exponent2_(sensitiveCopy(exponent2)),
      coefficient_(sensitiveCopy(coefficient)), openssl_(std::make_shared<OpensslForm>())
{
    // CRT factor P = q^(p - 1) mod n is 1 modulo p and 0 modulo q; factor
    // Q = n + 1 - P is the other way round. Parts that do not make a key
    // leave both factors empty.
    crtFactorP_.setSensitive();
    crtFactorQ_.setSensitive();
    BnPtr n = toNumber(modulus_);
    BnPtr p = toNumber(prime1_);
    BnPtr q = toNumber(prime2_);
    BnPtr pMinus1(BN_secure_new());
    BnPtr t(BN_secure_new());
    BnPtr factorQ(BN_secure_new());
    BnCtxPtr ctx(BN_CTX_secure_new());
    if (!n || !p || !q || !pMinus1 || !t || !factorQ || !ctx || BN_is_zero(n.get())) {
        return;
    }
    BN_set_flags(pMinus1.get(), BN_FLG_CONSTTIME);
    if (BN_sub(pMinus1.get(), p.get(), BN_value_one()) != 1 ||
        BN_mod_exp(t.get(), q.get(), pMinus1.get(), n.get(), ctx.get()) != 1 ||
        BN_add(factorQ.get(), n.get(), BN_value_one()) != 1 ||
        BN_sub(factorQ.get(), factorQ.get(), t.get()) != 1) {
        ERR_clear_error();
        return;
    }
    crtFactorP_ = toBytes(t.get());
    crtFactorQ_ = toBytes(factorQ.get());
}

RsaPrivateKey::RsaPrivateKey(const ByteArray& modulus, const ByteArray& prime1,
                             const ByteArray& prime2, const ByteArray& exponent1,
                             const ByteArray& exponent2, const ByteArray& crtFactorP,
                             const ByteArray& crtFactorQ)
    : modulus_(modulus), publicExponent_(ByteArray::fromHex("010001")),
      prime1_(sensitiveCopy(prime1)), prime2_(sensitiveCopy(prime2)),
      exponent1_(sensitiveCopy(exponent1)), exponent2_(sensitiveCopy(exponent2)),
      crtFactorP_(sensitiveCopy(crtFactorP)), crtFactorQ_(sensitiveCopy(crtFactorQ)),
      openssl_(std::make_shared<OpensslForm>())
{
    // coefficient = q^-1 mod p, d = e^-1 mod (p - 1)(q - 1). Parts without
    // an inverse leave the derived value empty.
    privateExponent_.setSensitive();
    coefficient_.setSensitive();
    BnPtr p = toNumber(prime1_);
    BnPtr q = toNumber(prime2_);
    BnPtr e = toNumber(publicExponent_);
    BnPtr coefficient(BN_secure_new());
    BnPtr phi(BN_secure_new());
    BnPtr pMinus1(BN_secure_new());
    BnPtr qMinus1(BN_secure_new());
    BnPtr d(BN_secure_new());
    BnCtxPtr ctx(BN_CTX_secure_new());
    if (!p || !q || !e || !coefficient || !phi || !pMinus1 || !qMinus1 || !d || !ctx) {
        return;
    }
    if (BN_mod_inverse(coefficient.get(), q.get(), p.get(), ctx.get()) != nullptr) {
        coefficient_ = toBytes(coefficient.get());
    }
    BN_set_flags(phi.get(), BN_FLG_CONSTTIME);
    if (BN_sub(pMinus1.get(), p.get(), BN_value_one()) == 1 &&
        BN_sub(qMinus1.get(), q.get(), BN_value_one()) == 1 &&
        BN_mul(phi.get(), pMinus1.get(), qMinus1.get(), ctx.get()) == 1 &&
        BN_mod_inverse(d.get(), e.get(), phi.get(), ctx.get()) != nullptr) {
        privateExponent_ = toBytes(d.get());
    }
    ERR_clear_error();
}

RsaPrivateKey::~RsaPrivateKey() = default;

RsaPrivateKey RsaPrivateKey::generate(uint16_t length)
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> context(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* generated = nullptr;
    if (!context || length == 0 || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), 8 * int(length)) != 1 ||
        EVP_PKEY_generate(context.get(), &generated) != 1) {
        ERR_clear_error();
        raise<CypherException>(kSource, MessageId::KeyGenerationError);
    }
    std::unique_ptr<EVP_PKEY, PkeyDeleter> key(generated);
    // OpenSSL's default public exponent is 65537.
    const char* const names[] = {OSSL_PKEY_PARAM_RSA_N,         OSSL_PKEY_PARAM_RSA_E,
                                 OSSL_PKEY_PARAM_RSA_D,         OSSL_PKEY_PARAM_RSA_FACTOR1,
                                 OSSL_PKEY_PARAM_RSA_FACTOR2,   OSSL_PKEY_PARAM_RSA_EXPONENT1,
                                 OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1};
    ByteArray parts[8];
    for (int i = 0; i < 8; ++i) {
        BIGNUM* number = nullptr;
        if (EVP_PKEY_get_bn_param(key.get(), names[i], &number) != 1) {
            ERR_clear_error();
            raise<CypherException>(kSource, MessageId::KeyGenerationError);
        }
        BnPtr owned(number);
        parts[i] = toBytes(owned.get(), i >= 2); // modulus and public exponent are public
    }
    return RsaPrivateKey(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6],
                         parts[7]);
}

ByteArray RsaPrivateKey::getModulus() const
{
    return checked(modulus_);
}

ByteArray RsaPrivateKey::getPublicExponent() const
{
    return checked(publicExponent_);
}

ByteArray RsaPrivateKey::getPrime1() const
{
    return checked(prime1_);
}

ByteArray RsaPrivateKey::getPrime2() const
{
    return checked(prime2_);
}

ByteArray RsaPrivateKey::getExponent1() const
{
    return checked(exponent1_);
}

ByteArray RsaPrivateKey::getExponent2() const
{
    return checked(exponent2_);
}

ByteArray RsaPrivateKey::getCoefficient() const
{
    return checked(coefficient_);
}

uint32_t RsaPrivateKey::getModulusBitLength() const
{
    return bitLengthOf(modulus_);
}

bool RsaPrivateKey::operator==(const RsaPrivateKey& other) const
{
    return sameBytes(modulus_, other.modulus_) &&
           sameBytes(publicExponent_, other.publicExponent_) && sameBytes(prime1_, other.prime1_) &&
           sameBytes(prime2_, other.prime2_) && sameBytes(exponent1_, other.exponent1_) &&
           sameBytes(exponent2_, other.exponent2_) && sameBytes(coefficient_, other.coefficient_) &&
           sameBytes(crtFactorP_, other.crtFactorP_) && sameBytes(crtFactorQ_, other.crtFactorQ_);
}

const OpensslRsaPtr& RsaPrivateKey::opensslKey() const
{
    // A key OpenSSL refused stays empty; the operation then fails as it
    // would with a key made afresh, and the next one tries again.
    const std::lock_guard<std::mutex> guard(openssl_->lock);
    if (openssl_->key.isNull()) {
        openssl_->key = OpensslRsaPtr::fromPrivateParts(
            getModulus(), getPublicExponent(), privateExponent_, getPrime1(), getPrime2(),
            getExponent1(), getExponent2(), getCoefficient());
    }
    return openssl_->key;
}

} // namespace SecurityApi
