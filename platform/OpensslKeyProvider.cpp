/*
 * Signs and runs raw private-key operations with one RSA key through OpenSSL. Callers exchange
 * numbers least significant byte first, OpenSSL most significant byte first, so signatures and
 * blocks are reversed on the way through. The key specification given at construction is the only
 * one the methods accept. Output parameters are written only on success.
 */
#include "platform/OpensslKeyProvider.h"

#include "platform/SystemMessages.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <utility>

namespace Platform {

namespace {

struct PkeyContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const noexcept { EVP_PKEY_CTX_free(context); }
};
using PkeyContextHolder = std::unique_ptr<EVP_PKEY_CTX, PkeyContextDeleter>;

struct BignumDeleter {
    void operator()(BIGNUM* number) const noexcept { BN_free(number); }
};
using BignumHolder = std::unique_ptr<BIGNUM, BignumDeleter>;

const EVP_MD* digestOf(uint32_t algorithm)
{
    // createHash admits SHA-1 and SHA-256 only, so whatever is not SHA-1 is taken as SHA-256.
    return algorithm == AlgorithmSha1 ? EVP_sha1() : EVP_sha256();
}

// Turns the byte order round in either direction: 01 02 03 becomes 03 02 01.
std::string reversed(std::string bytes)
{
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

const unsigned char* bytesOf(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

OpensslKeyProvider::OpensslKeyProvider(PrivateKeyHolder key, uint32_t keySpec)
    : key_(std::move(key)), keySpec_(keySpec)
{
}

uint32_t OpensslKeyProvider::signHash(const ProviderHash& hash, uint32_t keySpec,
                                      std::string& signature)
{
    if (!hash.valueSet) {
        return ErrorBadHashState;
    }
    if (keySpec != keySpec_) {
        return ErrorKeysetMissing;
    }
    PkeyContextHolder context(EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr));
    size_t length = 0;
    // The value is already a digest and is not hashed again; naming the digest type makes OpenSSL
    // wrap it in the structure that PKCS#1 v1.5 signatures carry. The sign call without an output
    // buffer only asks for the largest length.
    if (!context || EVP_PKEY_sign_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_signature_md(context.get(), digestOf(hash.algorithm)) <= 0 ||
        EVP_PKEY_sign(context.get(), nullptr, &length, bytesOf(hash.value), hash.value.size()) <=
            0) {
        // Emptying OpenSSL's error queue keeps this failure from being reported by a later,
        // unrelated call on the thread.
        ERR_clear_error();
        return ErrorBadKey;
    }
    std::string result(length, '\0');
    if (EVP_PKEY_sign(context.get(), reinterpret_cast<unsigned char*>(result.data()), &length,
                      bytesOf(hash.value), hash.value.size()) <= 0) {
        ERR_clear_error();
        return ErrorBadKey;
    }
    // The second call set length to the bytes really written, which may be fewer than first
    // reported.
    result.resize(length);
    signature = reversed(std::move(result));
    return ErrorSuccess;
}

uint32_t OpensslKeyProvider::getUserKey(uint32_t keySpec, std::unique_ptr<ProviderKey>& key)
{
    if (keySpec != keySpec_) {
        return ErrorKeysetMissing;
    }
    key = std::make_unique<ProviderKey>();
    key->keySpec = keySpec;
    return ErrorSuccess;
}

uint32_t OpensslKeyProvider::decryptRaw(const ProviderKey& key, std::string& buffer)
{
    if (key.keySpec != keySpec_) {
        return ErrorKeysetMissing;
    }
    const int size = EVP_PKEY_get_size(key_.get());
    // The block must fill the modulus exactly: a 2048-bit key takes 256 bytes, neither 255 nor
    // 257.
    if (size <= 0 || buffer.size() != static_cast<size_t>(size)) {
        return ErrorBadLength;
    }
    const std::string input = reversed(buffer);
    BIGNUM* modulus = nullptr;
    if (EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_RSA_N, &modulus) != 1) {
        ERR_clear_error();
        return ErrorBadKey;
    }
    // OpenSSL allocated the modulus for the caller, so the holder frees it on every return below.
    const BignumHolder modulusHolder(modulus);
    const BignumHolder value(BN_bin2bn(bytesOf(input), static_cast<int>(input.size()), nullptr));
    // RSA is defined for numbers below the modulus: with a modulus of 3233, 3232 passes and 3233
    // is refused.
    if (!value || BN_cmp(value.get(), modulus) >= 0) {
        return ErrorBadData;
    }
    PkeyContextHolder context(EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr));
    size_t length = input.size();
    std::string output(length, '\0');
    if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) <= 0 ||
        EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(output.data()), &length,
                         bytesOf(input), input.size()) <= 0) {
        ERR_clear_error();
        return ErrorBadData;
    }
    output.resize(length);
    // No padding is removed, so the caller gets the whole block. Once reversed, padding that led
    // the block stands at its end.
    buffer = reversed(std::move(output));
    return ErrorSuccess;
}

} // namespace Platform
