/*
 * Makes RSA test keys and runs signing, verification and the raw private operation on them through
 * OpenSSL. A TestRsaKey holds the same key twice, as the library's own key values and as an
 * OpenSSL key, so a result from one side can be checked with the other. Generated and PEM keys
 * both pass through testRsaKeyOf, which fills the two forms. OpenSSL failures end in failOpenssl,
 * whereas a signature that does not verify is an ordinary false.
 */
#include "support/RsaKeyMaker.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <map>
#include <mutex>
#include <stdexcept>

using SecurityApi::ByteArray;

namespace ZsTest {

namespace {

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const noexcept { EVP_MD_CTX_free(ctx); }
};
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

struct BioDeleter {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};

// Returns the number big-endian without leading zero bytes, so 65537 gives the three bytes 01 00
// 01 and a value with a small top part comes out shorter than its siblings.
ByteArray param(const EVP_PKEY* key, const char* name)
{
    // Null makes OpenSSL allocate the number, which then has to be freed here. It may be a private
    // value, hence the clearing free.
    BIGNUM* number = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &number) != 1) {
        failOpenssl(name);
    }
    ByteArray bytes(static_cast<uint32_t>(BN_num_bytes(number)), 0);
    BN_bn2bin(number, bytes.get());
    BN_clear_free(number);
    return bytes;
}

// Signing and verifying share this so that their parameters agree. PSS uses a salt as long as the
// digest, 32 bytes for SHA-256, and the same hash for MGF1. The padding must be set first, because
// OpenSSL accepts the two PSS settings in PSS mode only.
void setPadding(EVP_PKEY_CTX* ctx, const EVP_MD* md, bool pss)
{
    if (EVP_PKEY_CTX_set_rsa_padding(ctx, pss ? RSA_PKCS1_PSS_PADDING : RSA_PKCS1_PADDING) != 1) {
        failOpenssl("padding");
    }
    if (pss && (EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, RSA_PSS_SALTLEN_DIGEST) != 1 ||
                EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, md) != 1)) {
        failOpenssl("pss parameters");
    }
}

// The key needs all its private parts, CRT values included; a public or non-RSA key fails in
// param.
std::unique_ptr<TestRsaKey> testRsaKeyOf(EvpPkeyPtr key)
{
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
    // Comes last, since the reads above still need `key`.
    made->openssl = std::move(key);
    return made;
}

} // namespace

std::unique_ptr<TestRsaKey> makeRsaTestKey(int bits)
{
    return testRsaKeyOf(makeOpensslRsaKey(bits));
}

std::unique_ptr<TestRsaKey> rsaTestKeyFromPem(std::string_view pem)
{
    const std::unique_ptr<BIO, BioDeleter> bio(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    // A BIO that could not be made leads to the same failure as unreadable text. The PEM should
    // not be encrypted: without a callback OpenSSL would ask for the passphrase on the terminal.
    EvpPkeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) {
        failOpenssl("PEM key");
    }
    return testRsaKeyOf(std::move(key));
}

// Keeps one key per size for the whole run, and as entries are not removed the references stay
// valid. The lock is held while a key is generated, so two threads cannot make the same size
// twice. If generation throws, the slot stays empty and the next call tries again.
const TestRsaKey& rsaTestKey(int bits)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<TestRsaKey>> keys;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = keys[bits];
    if (!slot) {
        slot = makeRsaTestKey(bits);
    }
    return *slot;
}

// The block is read as one big number and must be below the modulus, or OpenSSL reports an error.
// The result has the full modulus length, 128 bytes for a 1024-bit key, leading zeros included.
ByteArray opensslPrivateRaw(const TestRsaKey& key, const ByteArray& block)
{
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.openssl.get(), nullptr));
    ByteArray out(static_cast<uint32_t>(EVP_PKEY_get_size(key.openssl.get())), 0);
    size_t length = out.size();
    // The raw private operation is RSA "decryption" without padding.
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1 ||
        EVP_PKEY_decrypt(ctx.get(), out.get(), &length, block.get(), block.size()) != 1) {
        failOpenssl("raw private operation");
    }
    return out.subArray(0, static_cast<uint32_t>(length));
}

// Hashes the data itself, unlike opensslSignDigest. PSS signatures differ from call to call
// because of the random salt, so they can be checked by verifying but not by comparing bytes. PSS
// also needs room for digest, salt and two bytes: SHA-512 takes 64 + 64 + 2 = 130 bytes, too many
// for a 1024-bit key with 128.
ByteArray opensslSign(const TestRsaKey& key, const ByteArray& data, const EVP_MD* md, bool pss)
{
    MdCtxPtr ctx(EVP_MD_CTX_new());
    // Belongs to the digest context and must not be freed separately.
    EVP_PKEY_CTX* pctx = nullptr;
    if (!ctx || EVP_DigestSignInit(ctx.get(), &pctx, md, nullptr, key.openssl.get()) != 1) {
        failOpenssl("sign init");
    }
    setPadding(pctx, md, pss);
    size_t length = 0;
    // With a null buffer this call only reports the size needed; the second one signs.
    if (EVP_DigestSign(ctx.get(), nullptr, &length, data.get(), data.size()) != 1) {
        failOpenssl("sign size");
    }
    ByteArray signature(static_cast<uint32_t>(length), 0);
    if (EVP_DigestSign(ctx.get(), signature.get(), &length, data.get(), data.size()) != 1) {
        failOpenssl("sign");
    }
    return signature.subArray(0, static_cast<uint32_t>(length));
}

bool opensslVerify(const TestRsaKey& key, const ByteArray& data, const ByteArray& signature,
                   const EVP_MD* md, bool pss)
{
    MdCtxPtr ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pctx, md, nullptr, key.openssl.get()) != 1) {
        failOpenssl("verify init");
    }
    setPadding(pctx, md, pss);
    const int result =
        EVP_DigestVerify(ctx.get(), signature.get(), signature.size(), data.get(), data.size());
    // A failed check may leave entries in OpenSSL's error queue, which a later call could mistake
    // for its own.
    ERR_clear_error();
    return result == 1;
}

// Takes a finished digest. `md` names the hash for the PKCS #1 v1.5 block and must fit the
// digest's length, such as 32 bytes for SHA-256.
ByteArray opensslSignDigest(const TestRsaKey& key, const ByteArray& digest, const EVP_MD* md)
{
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.openssl.get(), nullptr));
    ByteArray signature(static_cast<uint32_t>(EVP_PKEY_get_size(key.openssl.get())), 0);
    size_t length = signature.size();
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), md) != 1 ||
        EVP_PKEY_sign(ctx.get(), signature.get(), &length, digest.get(), digest.size()) != 1) {
        failOpenssl("sign digest");
    }
    return signature.subArray(0, static_cast<uint32_t>(length));
}

bool opensslVerifyDigest(const TestRsaKey& key, const ByteArray& digest, const ByteArray& signature,
                         const EVP_MD* md)
{
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.openssl.get(), nullptr));
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), md) != 1) {
        failOpenssl("verify digest init");
    }
    const int result =
        EVP_PKEY_verify(ctx.get(), signature.get(), signature.size(), digest.get(), digest.size());
    ERR_clear_error();
    // Zero and negative results both count as not verified, so a malformed signature gives false
    // too.
    return result == 1;
}

} // namespace ZsTest
