/*
 * Generates an RSA key pair and makes signatures with it through OpenSSL. Each sign method turns a
 * hash into a padded block and hands it to privateEncrypt, which does the raw private-key
 * operation. Sizes for the padding come from the held key, so an empty holder yields size 0.
 * Errors travel through OpenSSL's error queue: generate leaves them there, while privateEncrypt
 * clears the queue first and checks it at the end.
 */
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"

#include "Common/Crypto/ISO9796V1Padding.h"
#include "Common/Crypto/ISO9796V2Padding.h"
#include "Common/Crypto/PKCS1Type1Padding.h"
#include "Common/Crypto/RSASSAPSSPadding.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Pkcs12File/OpensslCrypto.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/rsa.h>

#include <memory>

namespace SecurityApi {

namespace {

// Lets unique_ptr release the OpenSSL object on each way out, including when an exception is
// thrown.
struct BnDeleter {
    void operator()(BIGNUM* bn) const noexcept { BN_free(bn); }
};
struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const noexcept { EVP_PKEY_CTX_free(ctx); }
};

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/Pkcs12RsaPrivateKey"};

// The DER DigestInfo prefixes of EMSA-PKCS1-v1_5 (RFC 8017, 9.2 note 1).
const unsigned char kSha1DigestInfo[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e,
                                         0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
const unsigned char kSha256DigestInfo[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60,
                                           0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                                           0x01, 0x05, 0x00, 0x04, 0x20};

} // namespace

Pkcs12RsaPrivateKey::~Pkcs12RsaPrivateKey() = default;

HeapObjectPtr<Pkcs12RsaPublicKey> Pkcs12RsaPrivateKey::publicKey() const
{
    return makeHeapObject<Pkcs12RsaPublicKey>(get());
}

void Pkcs12RsaPrivateKey::generate(uint32_t bits, const ByteArray& exponent)
{
    // The old key is given up before anything can fail, which is why a failed generation leaves
    // the holder empty. Other holders that share the old key keep it.
    share(nullptr);
    // Gives BN_bin2bn a valid address when the exponent is empty; with length 0 the result is the
    // number 0.
    static const unsigned char none = 0;
    const std::unique_ptr<BIGNUM, BnDeleter> e(BN_bin2bn(
        exponent.empty() ? &none : exponent.get(), static_cast<int>(exponent.size()), nullptr));
    const std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> context(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    // The order matters: keygen_init must precede the setters, and the chain stops at the first
    // failure with key still null. The set1 call copies the exponent, so e stays owned here.
    if (e && context && EVP_PKEY_keygen_init(context.get()) == 1 &&
        EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), static_cast<int>(bits)) == 1 &&
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), e.get()) == 1 &&
        EVP_PKEY_generate(context.get(), &key) == 1) {
        share(key);
    }
    // Gives up the reference that generation returned; the holder has its own from share. After a
    // failure key is null, which EVP_PKEY_free accepts.
    EVP_PKEY_free(key);
}

uint32_t Pkcs12RsaPrivateKey::modulusBits() const
{
    // EVP_PKEY_get_bits can report failure as zero or less, which would become a huge number if
    // cast to unsigned directly.
    const int bits = isNull() ? 0 : EVP_PKEY_get_bits(get());
    return bits > 0 ? static_cast<uint32_t>(bits) : 0u;
}

uint32_t Pkcs12RsaPrivateKey::modulusLength() const
{
    // Rounds up to whole bytes: 2048 bits give 2055 / 8 = 256, and 2049 bits give 2056 / 8 = 257.
    return (modulusBits() + 7) / 8;
}

ByteArray Pkcs12RsaPrivateKey::signPss(const ByteArray& hash) const
{
    return privateEncrypt(RSASSAPSSPadding().pad(get(), hash));
}

ByteArray Pkcs12RsaPrivateKey::signPkcs1(const ByteArray& hash, const OpensslDigest& digest) const
{
    ByteArray block;
    if (digest.getNid() == NID_sha1) {
        block = ByteArray(kSha1DigestInfo, sizeof kSha1DigestInfo);
    } else if (digest.getNid() == NID_sha256) {
        block = ByteArray(kSha256DigestInfo, sizeof kSha256DigestInfo);
    } else {
        raise<NotSupportedException>(kSource, MessageId::InvalidParameterSignature);
    }
    // The block is prefix plus hash: 15 + 20 = 35 bytes for SHA-1, 19 + 32 = 51 for SHA-256. The
    // hash must have been made with the given digest, since the prefix names the algorithm.
    block.append(hash);
    return privateEncrypt(PKCS1Type1Padding().pad(static_cast<int32_t>(modulusLength()), block));
}

ByteArray Pkcs12RsaPrivateKey::signIso9796v2(const ByteArray& hash) const
{
    // This padding is sized in bytes, the one in signIso9796v1 in bits: 256 against 2048 for a
    // 2048-bit key.
    return privateEncrypt(ISO9796V2Padding(static_cast<int32_t>(modulusLength())).pad(hash));
}

ByteArray Pkcs12RsaPrivateKey::signIso9796v1(const ByteArray& hash) const
{
    return privateEncrypt(ISO9796V1Padding(static_cast<int32_t>(modulusBits())).pad(hash));
}

ByteArray Pkcs12RsaPrivateKey::privateEncrypt(const ByteArray& block) const
{
    // Only what this call leaves behind may decide its outcome.
    OpensslCrypto::clearErrors();
    ByteArray output(modulusLength(), 0);
    // Goes in as the room in output and comes back as the number of bytes written, which sets the
    // length returned.
    size_t written = output.size();
    const std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> context(
        isNull() ? nullptr : EVP_PKEY_CTX_new_from_pkey(nullptr, get(), nullptr));
    // The block arrives already padded, so OpenSSL must add no padding of its own.
    bool done = context && EVP_PKEY_sign_init(context.get()) == 1 &&
                EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) == 1;
    if (done) {
        // Raw RSA takes exactly a modulus-long input; a shorter block is a
        // number with leading zeros.
        ByteArray input = block;
        // With a 256-byte modulus, a 128-byte block gets 128 zero bytes in front, which leaves its
        // value as a number unchanged. A longer block is passed on as it is, for OpenSSL to
        // refuse.
        if (input.size() < output.size()) {
            input.padLeft(output.size(), 0);
        }
        done = EVP_PKEY_sign(context.get(), output.get(), &written, input.get(), input.size()) == 1;
    }
    // A failure can leave the queue empty, for instance when there is no key and no OpenSSL call
    // was made. An error is queued here so that checkError, which goes by the queue, does not take
    // the failure for success.
    if (!done && ERR_peek_error() == 0) {
        ERR_raise(ERR_LIB_RSA, ERR_R_PASSED_INVALID_ARGUMENT);
    }
    OpensslCrypto::checkError(MessageId::ErrorProcessingPkcs12SecurityFile, kSource);
    return output.subArray(0, static_cast<uint32_t>(written));
}

} // namespace SecurityApi
