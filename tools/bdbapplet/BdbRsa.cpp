/*
 * Does raw RSA on OpenSSL's EVP interface, adding and checking no padding of its own. A key comes
 * from generate or fromPublic and is then owned by a BdbRsaKey; both raw operations widen their
 * input to the modulus length before OpenSSL sees it. iso9796p1Block makes a block of that same
 * length to be signed, and complement turns a signature s into n - s. Failing to build or export a
 * key throws, while a refused operation comes back as an empty optional.
 */
#include "bdbapplet/BdbRsa.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <stdexcept>

namespace CardSim {

namespace {

struct ContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const noexcept { EVP_PKEY_CTX_free(context); }
};
using ContextPtr = std::unique_ptr<EVP_PKEY_CTX, ContextDeleter>;

struct BignumDeleter {
    void operator()(BIGNUM* number) const noexcept { BN_free(number); }
};
using BignumPtr = std::unique_ptr<BIGNUM, BignumDeleter>;

// Reads the bytes as a big-endian number. The result is null when OpenSSL cannot make the number,
// so callers test it before use.
BignumPtr bignum(const Bytes& bytes)
{
    return BignumPtr(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

Bytes toBytes(const BIGNUM* number, size_t length)
{
    Bytes out(length, 0x00);
    // Pads with leading zeros up to the field length; a number that needs more bytes gives a
    // negative result instead of being cut.
    if (BN_bn2binpad(number, out.data(), static_cast<int>(length)) < 0) {
        throw std::runtime_error("number longer than its field");
    }
    return out;
}

std::string pemOf(EVP_PKEY* key, bool withPrivate)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    const int written = withPrivate ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0,
                                                               nullptr, nullptr)
                                    : PEM_write_bio_PUBKEY(bio.get(), key);
    if (written != 1) {
        throw std::runtime_error("cannot write the key");
    }
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text must be copied before the BIO is
    // freed on return.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

} // namespace

void BdbRsaKey::Deleter::operator()(evp_pkey_st* key) const noexcept
{
    EVP_PKEY_free(key);
}

// Takes ownership of the key. The flag is not checked against the key, so each factory must pass
// what it really built.
BdbRsaKey::BdbRsaKey(evp_pkey_st* key, bool hasPrivate) : key_(key), private_(hasPrivate)
{
    if (!key_) {
        throw std::runtime_error("no RSA key");
    }
}

// A move leaves key_ null in the source but keeps private_ as it was, so a moved-from key may only
// be assigned to or destroyed.
BdbRsaKey::BdbRsaKey(BdbRsaKey&&) noexcept = default;
BdbRsaKey& BdbRsaKey::operator=(BdbRsaKey&&) noexcept = default;
BdbRsaKey::~BdbRsaKey() = default;

BdbRsaKey BdbRsaKey::generate(int bits)
{
    ContextPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    // No exponent is set, so OpenSSL's default of 65537 applies. The key pointer starts null,
    // which makes the key generation allocate the key.
    if (!context || EVP_PKEY_keygen_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), bits) <= 0 ||
        EVP_PKEY_keygen(context.get(), &key) <= 0) {
        throw std::runtime_error("RSA key generation failed");
    }
    return BdbRsaKey(key, true);
}

BdbRsaKey BdbRsaKey::fromPublic(const Bytes& modulus, const Bytes& exponent)
{
    const BignumPtr n = bignum(modulus);
    const BignumPtr e = bignum(exponent);
    // The builder only refers to the numbers pushed into it, so n and e must live until
    // OSSL_PARAM_BLD_to_param has copied them.
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(),
                                                                            &OSSL_PARAM_BLD_free);
    if (!n || !e || !builder ||
        !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
        !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get())) {
        throw std::runtime_error("cannot build the RSA key");
    }
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(
        OSSL_PARAM_BLD_to_param(builder.get()), &OSSL_PARAM_free);
    ContextPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0) {
        throw std::runtime_error("cannot build the RSA key");
    }
    return BdbRsaKey(key, false);
}

Bytes BdbRsaKey::modulus() const
{
    BIGNUM* n = nullptr;
    if (EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_RSA_N, &n) != 1) {
        throw std::runtime_error("no modulus");
    }
    // OpenSSL allocated the number because n was null; owning it here frees it even if toBytes
    // throws.
    const BignumPtr owned(n);
    return toBytes(n, static_cast<size_t>(BN_num_bytes(n)));
}

size_t BdbRsaKey::size() const
{
    return static_cast<size_t>(EVP_PKEY_get_size(key_.get()));
}

int BdbRsaKey::bits() const
{
    return EVP_PKEY_get_bits(key_.get());
}

// Computes input^d mod n by a decryption without padding, which serves for signing as well as for
// deciphering.
std::optional<Bytes> BdbRsaKey::privateOperation(const Bytes& input) const
{
    if (!private_) {
        return std::nullopt;
    }
    Bytes padded(size(), 0x00);
    if (input.size() > padded.size()) {
        return std::nullopt;
    }
    // Without padding OpenSSL wants exactly the modulus length, so the input goes to the right
    // end: with a 96-byte modulus, 20 bytes land at offsets 76 to 95 behind zeros.
    std::copy(input.begin(), input.end(), padded.end() - static_cast<std::ptrdiff_t>(input.size()));
    ContextPtr context(EVP_PKEY_CTX_new(key_.get(), nullptr));
    size_t length = padded.size();
    Bytes out(length);
    // An input of full length whose value is not below n is refused by OpenSSL here and gives
    // nothing.
    if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) <= 0 ||
        EVP_PKEY_decrypt(context.get(), out.data(), &length, padded.data(), padded.size()) <= 0) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

// The counterpart of privateOperation with the public exponent. It needs no private part, so it
// works on keys from either factory.
std::optional<Bytes> BdbRsaKey::publicOperation(const Bytes& input) const
{
    Bytes padded(size(), 0x00);
    if (input.size() > padded.size()) {
        return std::nullopt;
    }
    std::copy(input.begin(), input.end(), padded.end() - static_cast<std::ptrdiff_t>(input.size()));
    ContextPtr context(EVP_PKEY_CTX_new(key_.get(), nullptr));
    size_t length = padded.size();
    Bytes out(length);
    if (!context || EVP_PKEY_encrypt_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) <= 0 ||
        EVP_PKEY_encrypt(context.get(), out.data(), &length, padded.data(), padded.size()) <= 0) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::string BdbRsaKey::publicPem() const
{
    return pemOf(key_.get(), false);
}

std::string BdbRsaKey::privatePem() const
{
    return pemOf(key_.get(), true);
}

Bytes iso9796p1Block(const Bytes& hash, int bits)
{
    // ISO/IEC 9796-1 section 5, worked least significant byte first: the
    // message is repeated with its shadow bytes interleaved, marked at the
    // message's length and framed at both ends.
    static constexpr uint8_t kShadow[16] = {0xE, 0x3, 0x5, 0x8, 0x9, 0x4, 0x2, 0xF,
                                            0x0, 0xD, 0xB, 0x6, 0x7, 0xA, 0xC, 0x1};
    const size_t length = static_cast<size_t>((bits + 7) / 8);
    const size_t z = hash.size();
    // The length mark goes to index 2z - 1, so z may be at most half the block for it to fall
    // inside.
    if (z == 0 || z > length / 2) {
        throw std::invalid_argument("hash too long for the key");
    }
    // Reversed, so that index 0 holds the least significant byte; the return statement turns the
    // finished block back.
    const Bytes m(hash.rbegin(), hash.rend());
    Bytes t(length, 0x00);
    for (size_t i = 0; i < length / 2; ++i) {
        const uint8_t byte = m[i % z];
        t[2 * i] = byte;
        // Each message byte is followed by its shadow, made nibble by nibble: byte 12 gives
        // kShadow[1] = 3 and kShadow[2] = 5, so 35. A short hash starts again through i % z.
        t[2 * i + 1] = static_cast<uint8_t>(kShadow[byte >> 4] << 4 | kShadow[byte & 0x0F]);
    }
    if (length % 2 == 1) {
        t[length - 1] = m[(length / 2) % z];
    }
    // Flips one bit in the shadow byte of the last byte of the first repetition, which shows where
    // the message ends: for a 20-byte hash that is index 39.
    t[2 * z - 1] ^= 0x01;
    const int top = (bits - 1) % 8;
    // Clears the bits from position bits - 1 upwards, which keeps the block below any modulus of
    // that bit length. For 768 bits the mask is 7F.
    t[length - 1] &= static_cast<uint8_t>((1u << top) - 1);
    // Sets bit number bits - 2, so the block always has bits - 1 bits. For 768 that is 40 in byte
    // 95; for 769 it is 80 in byte 95, one below the last byte, hence the separate index.
    t[static_cast<size_t>((bits - 2) / 8)] |= static_cast<uint8_t>(1u << ((bits - 2) % 8));
    // Moves the low nibble up and puts 6 below it, so 5A becomes A6.
    t[0] = static_cast<uint8_t>((t[0] & 0x0F) << 4 | 0x06);
    return Bytes(t.rbegin(), t.rend());
}

// The value must not exceed the modulus, since the bytes returned carry no sign.
Bytes complement(const Bytes& modulus, const Bytes& value)
{
    const BignumPtr n = bignum(modulus);
    const BignumPtr v = bignum(value);
    BignumPtr result(BN_new());
    if (!n || !v || !result || BN_sub(result.get(), n.get(), v.get()) != 1) {
        throw std::runtime_error("big-number step failed");
    }
    return toBytes(result.get(), modulus.size());
}

Bytes ripemd160(const Bytes& data)
{
    // Fetching by name yields null when no loaded OpenSSL provider offers RIPEMD-160; that ends in
    // the exception below.
    std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, "RIPEMD160", nullptr),
                                                       &EVP_MD_free);
    Bytes digest(20);
    unsigned int length = 0;
    if (!md ||
        EVP_Digest(data.data(), data.size(), digest.data(), &length, md.get(), nullptr) != 1) {
        throw std::runtime_error("RIPEMD-160 is not available");
    }
    return digest;
}

} // namespace CardSim
