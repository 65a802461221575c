#pragma once

// The crypto of one sign run of scripts/run as the whole-run benchmark's
// reference does it directly: the key file's key derivation (one 24-byte
// key, 10,000 iterations of HMAC-SHA-1, as the EBICS RDH-2 file of
// scripts/run asks) and the X002 signature of the page's hash value
// (PKCS#1 v1.5 over SHA-256). The benchmark does it in its own process, where
// OpenSSL is long set up; zs_signrun_crypto_program does the same in a
// fresh process of its own.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace SignRunCrypto {

constexpr const char* kPassword = "demo.password";
constexpr const char* kSignedText = "Demo order 4711: 100.00 EUR";

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

inline std::string signSha256(EVP_PKEY* key, const std::string& data, bool pss)
{
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    EVP_PKEY_CTX* keyContext = nullptr;
    std::string signature(static_cast<size_t>(EVP_PKEY_get_size(key)), '\0');
    size_t length = signature.size();
    if (EVP_DigestSignInit(context.get(), &keyContext, EVP_sha256(), nullptr, key) != 1 ||
        (pss && EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PSS_PADDING) != 1) ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
        throw std::runtime_error("cannot sign");
    }
    signature.resize(length);
    return signature;
}

// The derived key, which the caller keeps from the optimiser.
inline std::array<unsigned char, 24> deriveKeyFileKey()
{
    static const std::string salt(16, 's');
    std::array<unsigned char, 24> cipherKey{};
    if (PKCS5_PBKDF2_HMAC(kPassword, static_cast<int>(std::strlen(kPassword)),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), 10000, EVP_sha1(),
                          static_cast<int>(cipherKey.size()), cipherKey.data()) != 1) {
        throw std::runtime_error("cannot derive the key");
    }
    return cipherKey;
}

// The parts of an RSA key, in this order, one hexadecimal number a line.
constexpr std::array<const char*, 8> kPartNames = {
    OSSL_PKEY_PARAM_RSA_N,         OSSL_PKEY_PARAM_RSA_E,           OSSL_PKEY_PARAM_RSA_D,
    OSSL_PKEY_PARAM_RSA_FACTOR1,   OSSL_PKEY_PARAM_RSA_FACTOR2,     OSSL_PKEY_PARAM_RSA_EXPONENT1,
    OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1};

using Number = std::unique_ptr<BIGNUM, decltype(&BN_clear_free)>;

inline void writeKeyParts(EVP_PKEY* key, const std::string& path)
{
    std::ofstream out(path);
    for (const char* name : kPartNames) {
        BIGNUM* part = nullptr;
        if (EVP_PKEY_get_bn_param(key, name, &part) != 1) {
            throw std::runtime_error("the key has no part " + std::string(name));
        }
        const Number owned(part, &BN_clear_free);
        const std::unique_ptr<char, void (*)(char*)> hex(BN_bn2hex(owned.get()),
                                                         [](char* text) { OPENSSL_free(text); });
        out << hex.get() << "\n";
    }
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

// The key made from its parts, as the host makes a key file's key.
inline Key readKeyParts(const std::string& path)
{
    std::ifstream in(path);
    std::vector<Number> parts;
    const std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(
        OSSL_PARAM_BLD_new(), &OSSL_PARAM_BLD_free);
    std::string line;
    for (const char* name : kPartNames) {
        BIGNUM* part = nullptr;
        if (!std::getline(in, line) || BN_hex2bn(&part, line.c_str()) == 0) {
            throw std::runtime_error("cannot read " + path);
        }
        parts.emplace_back(part, &BN_clear_free);
        if (OSSL_PARAM_BLD_push_BN(builder.get(), name, part) != 1) {
            throw std::runtime_error("cannot build the key");
        }
    }
    const std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(
        OSSL_PARAM_BLD_to_param(builder.get()), &OSSL_PARAM_free);
    const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1) {
        throw std::runtime_error("cannot build the key");
    }
    return Key(key, &EVP_PKEY_free);
}

} // namespace SignRunCrypto
