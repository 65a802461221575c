/*
 * Checks an RSA signature in process through OpenSSL's EVP calls, by one of three routes. One
 * hashes the message itself, one takes the message as a finished SHA-256 hash, and one recovers
 * the block from the signature and compares it with the message. A failing OpenSSL step yields
 * false just as a mismatch does, so the result alone doesn't tell the two apart.
 */
#include "support/CardSignatureCheck.h"

#include <openssl/rsa.h>

#include <memory>

namespace ZsTest {

namespace {

struct ContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const noexcept { EVP_PKEY_CTX_free(context); }
};
using ContextPtr = std::unique_ptr<EVP_PKEY_CTX, ContextDeleter>;

struct MdContextDeleter {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

} // namespace

bool signatureVerifies(EVP_PKEY* key, SignatureCheck check, const CardSim::Bytes& message,
                       const CardSim::Bytes& signature)
{
    if (check == SignatureCheck::PssOverData) {
        std::unique_ptr<EVP_MD_CTX, MdContextDeleter> md(EVP_MD_CTX_new());
        // Owned by the digest context once the init call sets it, so it gets no deleter of its
        // own.
        EVP_PKEY_CTX* context = nullptr;
        return EVP_DigestVerifyInit(md.get(), &context, EVP_sha256(), nullptr, key) > 0 &&
               EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PSS_PADDING) > 0 &&
               EVP_PKEY_CTX_set_rsa_pss_saltlen(context, 32) > 0 &&
               EVP_DigestVerify(md.get(), signature.data(), signature.size(), message.data(),
                                message.size()) == 1;
    }
    ContextPtr context(EVP_PKEY_CTX_new(key, nullptr));
    if (check == SignatureCheck::PssOverHash || check == SignatureCheck::Pkcs1Sha256) {
        const bool pss = check == SignatureCheck::PssOverHash;
        // Naming SHA-256 makes OpenSSL expect a 32-byte message here; with PKCS#1 padding it also
        // supplies the DigestInfo around the hash.
        return EVP_PKEY_verify_init(context.get()) > 0 &&
               EVP_PKEY_CTX_set_rsa_padding(context.get(),
                                            pss ? RSA_PKCS1_PSS_PADDING : RSA_PKCS1_PADDING) > 0 &&
               EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha256()) > 0 &&
               (!pss || (EVP_PKEY_CTX_set_rsa_pss_saltlen(context.get(), 32) > 0 &&
                         EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha256()) > 0)) &&
               EVP_PKEY_verify(context.get(), signature.data(), signature.size(), message.data(),
                               message.size()) == 1;
    }
    const bool raw = check == SignatureCheck::Iso9796Ripemd;
    CardSim::Bytes recovered(static_cast<size_t>(EVP_PKEY_get_size(key)));
    // In and out: the buffer's capacity going in, the recovered length coming out, which is
    // shorter once PKCS#1 padding is stripped.
    size_t length = recovered.size();
    if (EVP_PKEY_verify_recover_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), raw ? RSA_NO_PADDING : RSA_PKCS1_PADDING) <=
            0 ||
        EVP_PKEY_verify_recover(context.get(), recovered.data(), &length, signature.data(),
                                signature.size()) <= 0) {
        return false;
    }
    recovered.resize(length);
    if (!raw) {
        return recovered == message;
    }
    // 6x, zeros, 01 (or a byte ending in 1), eight bytes, the hash, BC.
    const size_t hashAt = recovered.size() - 1 - message.size();
    // For a 128-byte block and a 20-byte hash, hashAt is 107: the odd byte is at 98, the eight
    // bytes at 99 to 106.
    return recovered.size() == signature.size() && (recovered.front() & 0xF0) == 0x60 &&
           recovered.back() == 0xBC &&
           CardSim::Bytes(recovered.begin() + static_cast<long>(hashAt), recovered.end() - 1) ==
               message &&
           (recovered[hashAt - 9] & 0x01) == 0x01;
}

} // namespace ZsTest
