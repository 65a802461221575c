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

// coefficient = q^-1 mod p, d = e^-1 mod (p - 1)(q - 1). Parts without an
// inverse leave the derived value empty.
void deriveInverses(const ByteArray& prime1, const ByteArray& prime2,
                    const ByteArray& publicExponent, ByteArray& coefficientOut,
                    ByteArray& privateExponentOut)
{
    BnPtr p = toNumber(prime1);
    BnPtr q = toNumber(prime2);
    BnPtr e = toNumber(publicExponent);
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
        coefficientOut = toBytes(coefficient.get());
    }
    BN_set_flags(phi.get(), BN_FLG_CONSTTIME);
    if (BN_sub(pMinus1.get(), p.get(), BN_value_one()) == 1 &&
        BN_sub(qMinus1.get(), q.get(), BN_value_one()) == 1 &&
        BN_mul(phi.get(), pMinus1.get(), qMinus1.get(), ctx.get()) == 1 &&
        BN_mod_inverse(d.get(), e.get(), phi.get(), ctx.get()) != nullptr) {
        privateExponentOut = toBytes(d.get());
    }
    ERR_clear_error();
}

} // namespace

// Coefficient and private exponent stand here rather than beside the other
// components: a key read from a key file derives them on first demand (two
// modular inverses, which a key the run never uses need not cost), and every
// copy of the key shares what was derived. Once `derived` is set, neither
// value changes again.
struct RsaPrivateKey::OpensslForm {
    std::mutex lock;
    OpensslRsaPtr key{nullptr};
    bool derived = true;
    // Made from a key file's parts: the coefficient follows from the primes.
    bool fromStoredParts = false;
    ByteArray privateExponent;
    ByteArray coefficient;
};

RsaPrivateKey::RsaPrivateKey() : openssl_(std::make_shared<OpensslForm>()) {}

RsaPrivateKey::RsaPrivateKey(const ByteArray& modulus, const ByteArray& publicExponent,
                             const ByteArray& privateExponent, const ByteArray& prime1,
                             const ByteArray& prime2, const ByteArray& exponent1,
                             const ByteArray& exponent2, const ByteArray& coefficient)
    : modulus_(withoutLeadingZeros(modulus)), publicExponent_(withoutLeadingZeros(publicExponent)),
      prime1_(sensitiveCopy(withoutLeadingZeros(prime1))),
      prime2_(sensitiveCopy(withoutLeadingZeros(prime2))), exponent1_(sensitiveCopy(exponent1)),
      exponent2_(sensitiveCopy(exponent2)), openssl_(std::make_shared<OpensslForm>())
{
    openssl_->privateExponent = sensitiveCopy(withoutLeadingZeros(privateExponent));
    openssl_->coefficient = sensitiveCopy(coefficient);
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
    openssl_->derived = false;
    openssl_->fromStoredParts = true;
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
    const std::lock_guard<std::mutex> guard(openssl_->lock);
    deriveLocked();
    return checked(openssl_->coefficient);
}

uint32_t RsaPrivateKey::getModulusBitLength() const
{
    return bitLengthOf(modulus_);
}

void RsaPrivateKey::deriveLocked() const
{
    if (!openssl_->derived) {
        openssl_->privateExponent.setSensitive();
        openssl_->coefficient.setSensitive();
        deriveInverses(prime1_, prime2_, publicExponent_, openssl_->coefficient,
                       openssl_->privateExponent);
        openssl_->derived = true;
    }
}

const ByteArray& RsaPrivateKey::derivedCoefficient() const
{
    const std::lock_guard<std::mutex> guard(openssl_->lock);
    deriveLocked();
    return openssl_->coefficient;
}

bool RsaPrivateKey::operator==(const RsaPrivateKey& other) const
{
    return sameBytes(modulus_, other.modulus_) &&
           sameBytes(publicExponent_, other.publicExponent_) && sameBytes(prime1_, other.prime1_) &&
           sameBytes(prime2_, other.prime2_) && sameBytes(exponent1_, other.exponent1_) &&
           sameBytes(exponent2_, other.exponent2_) && sameBytes(crtFactorP_, other.crtFactorP_) &&
           sameBytes(crtFactorQ_, other.crtFactorQ_) && sameCoefficient(other);
}

bool RsaPrivateKey::sameCoefficient(const RsaPrivateKey& other) const
{
    // Two keys made from stored parts with the same primes derive the same
    // coefficient: comparing it would only cost its derivation.
    if (openssl_->fromStoredParts && other.openssl_->fromStoredParts) {
        return true;
    }
    return sameBytes(derivedCoefficient(), other.derivedCoefficient());
}

const OpensslRsaPtr& RsaPrivateKey::opensslKey() const
{
    // A key OpenSSL refused stays empty; the operation then fails as it
    // would with a key made afresh, and the next one tries again.
    const std::lock_guard<std::mutex> guard(openssl_->lock);
    if (openssl_->key.isNull()) {
        deriveLocked();
        openssl_->key = OpensslRsaPtr::fromPrivateParts(
            getModulus(), getPublicExponent(), openssl_->privateExponent, getPrime1(), getPrime2(),
            getExponent1(), getExponent2(), checked(openssl_->coefficient));
    }
    return openssl_->key;
}

} // namespace SecurityApi
