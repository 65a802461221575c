/*
 * Signs data or a ready hash with an RSA key held by a key provider. signData() hashes, through a
 * filter if there is one, and hands the digest to signHash(), which first lets the provider sign a
 * hash object. If that ends in a WinCertException, the same digest is padded here, put through the
 * raw private-key operation and accepted only when the public key turns the result back into the
 * padded block. The provider's signatures are taken as least significant byte first and reversed
 * for the caller; the fallback tries the other order too.
 */
#include "SecurityBox/WinCryptoProvider.h"

#include "Common/Crypto/HasherFactory.h"
#include "Common/Crypto/OpensslRsaPtr.h"
#include "Common/Crypto/PKCS1Type1Padding.h"
#include "Dialog/WinCertException.h"
#include "SecurityBox/UnsupportedOperationException.h"
#include "platform/SystemMessages.h"

#include <openssl/err.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr const char* kSourceFile = "pluginbasis\\WinCryptoProvider";
constexpr uint32_t kBlockSize = 1048576;

// DER prefixes of the DigestInfo of EMSA-PKCS1-v1_5 (RFC 8017, 9.2).
constexpr unsigned char kSha1Prefix[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e,
                                         0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
constexpr unsigned char kSha256Prefix[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60,
                                           0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                                           0x01, 0x05, 0x00, 0x04, 0x20};

[[noreturn]] void hashAlgorithmNotSupported(const SignatureParameters& params, int32_t line)
{
    throw UnsupportedOperationException(
        "Hashalg " + std::to_string(params.hashKind) + " not supported", line, kSourceFile);
}

// Accepts padding kind 1 only. The exception thrown here is not a WinCertException, so signHash()
// does not catch it and an unsupported kind never leads to the raw RSA attempt.
void checkPadding(const SignatureParameters& params, int32_t line)
{
    if (params.paddingKind != 1) {
        throw UnsupportedOperationException("SignOpmode " + std::to_string(params.paddingKind) +
                                                " not supported",
                                            line, kSourceFile);
    }
}

void check(uint32_t error, int32_t line)
{
    if (error != Platform::ErrorSuccess) {
        throwWinCertException(error, line, kSourceFile);
    }
}

// The size is passed along, so zero bytes inside a hash or a padded block do not cut the string
// short.
std::string toProvider(const SecurityApi::ByteArray& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.get()), bytes.size());
}

SecurityApi::ByteArray fromProvider(const std::string& bytes)
{
    return SecurityApi::ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

} // namespace

WinCryptoProvider::WinCryptoProvider(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
                                     std::unique_ptr<Platform::KeyProvider> provider,
                                     uint32_t keySpec, bool needsFree,
                                     SecurityApi::RsaPublicKey publicKey)
    : logger_(std::move(logger)), provider_(std::move(provider)), keySpec_(keySpec),
      needsFree_(needsFree), publicKey_(std::move(publicKey))
{
    debug("WinCryptoProvider created with needsFreeFlag=" + std::to_string(needsFree_ ? 1 : 0));
}

// The needsFree_ flag plays no part here: provider_ is destroyed with this object either way,
// through its unique_ptr.
WinCryptoProvider::~WinCryptoProvider() = default;

void WinCryptoProvider::debug(const std::string& text) const
{
    if (logger_) {
        logger_->debug(text);
    }
}

void WinCryptoProvider::error(const std::string& text) const
{
    if (logger_) {
        logger_->error(text);
    }
}

SecurityApi::ByteArray WinCryptoProvider::signData(const SecurityApi::ByteArray& data,
                                                   const SignatureParameters& params)
{
    const SecurityApi::HeapObjectPtr<SecurityApi::Hasher> hasher =
        SecurityApi::HasherFactory::createHasher(params.hashKind);
    const SecurityApi::HeapObjectPtr<SecurityApi::HashFilter> filter =
        SecurityApi::HashFilter::create(params.hashFilter);
    return signHash(hashData(*hasher, filter, data), params);
}

SecurityApi::ByteArray
WinCryptoProvider::hashData(SecurityApi::Hasher& hasher,
                            const SecurityApi::HeapObjectPtr<SecurityApi::HashFilter>& filter,
                            const SecurityApi::ByteArray& data)
{
    // The hasher comes from the caller, so whatever it took in before is dropped first.
    hasher.reset();
    if (!filter) {
        hasher.update(data);
        return hasher.finish();
    }
    filter->begin();
    // Filtered data goes through in blocks of at most kBlockSize: 2500000 bytes give two blocks of
    // 1048576 and one of 402848. Empty data skips the loop, but begin() and end() still run.
    for (uint32_t offset = 0; offset < data.size(); offset += kBlockSize) {
        const uint32_t count = std::min(kBlockSize, data.size() - offset);
        hasher.update(filter->filter(data.subArray(offset, count)));
    }
    // What the filter returns at the end belongs to the hashed data as well, so this must come
    // after the last block and before finish().
    hasher.update(filter->end());
    return hasher.finish();
}

uint32_t WinCryptoProvider::getAlgId(const SignatureParameters& params)
{
    switch (params.hashKind) {
    case 0:
        return Platform::AlgorithmSha1;
    case 1:
        return Platform::AlgorithmSha256;
    default:
        // This call is declared noreturn, which is why the default branch needs no return value.
        hashAlgorithmNotSupported(params, __LINE__);
    }
}

SecurityApi::ByteArray WinCryptoProvider::getDigestInfoPrefix(const SignatureParameters& params)
{
    switch (params.hashKind) {
    case 0:
        return SecurityApi::ByteArray(kSha1Prefix, sizeof kSha1Prefix);
    case 1:
        return SecurityApi::ByteArray(kSha256Prefix, sizeof kSha256Prefix);
    default:
        hashAlgorithmNotSupported(params, __LINE__);
    }
}

SecurityApi::ByteArray WinCryptoProvider::signHash(const SecurityApi::ByteArray& hash,
                                                   const SignatureParameters& params)
{
    const SecurityApi::HeapObjectPtr<SecurityApi::Hasher> hasher =
        SecurityApi::HasherFactory::createHasher(params.hashKind);
    // The hash must be exactly as long as the digest of its kind, for example 32 bytes where
    // getAlgId() chooses SHA-256. A mismatch is thrown outside the try block, so it does not start
    // the fallback.
    if (hash.size() != hasher->getDigestLength()) {
        throw WinCertException("invalid hashlen", __LINE__, kSourceFile, -1);
    }
    SecurityApi::ByteArray toSign = hash;
    // The second round uses the same algorithm, so the length just checked still holds. Both ways
    // of signing below take toSign, never the hash passed in.
    if (params.hashTwice) {
        hasher->reset();
        hasher->update(hash);
        toSign = hasher->finish();
    }
    debug("WinCryptoProvider: sign hash: " + toSign.toHexString());
    const uint32_t algId = getAlgId(params);

    // The hash object lives only inside this block, so it is destroyed on
    // every path before a second way begins.
    try {
        std::unique_ptr<Platform::ProviderHash> hashObject;
        check(provider_->createHash(algId, hashObject), __LINE__);
        check(provider_->setHashValue(*hashObject, toProvider(toSign)), __LINE__);
        return signHashObject(*hashObject, params);
    } catch (const WinCertException& failure) {
        return signHashWithRawRsa(failure, toSign, params);
    }
}

SecurityApi::ByteArray WinCryptoProvider::signHashObject(const Platform::ProviderHash& hash,
                                                         const SignatureParameters& params)
{
    // This comes before the provider is asked, so no signature is made with a padding the caller
    // did not choose.
    checkPadding(params, __LINE__);
    std::string signature;
    check(provider_->signHash(hash, keySpec_, signature), __LINE__);
    SecurityApi::ByteArray result = fromProvider(signature);
    result.reverse();
    // A provider that drops the most significant zero bytes would otherwise
    // hand out a signature that the bank's length check refuses.
    const uint32_t keyLength = publicKey_.getModulus().size();
    // The zeros belong in front, which is correct only after the reversal: with a 256-byte
    // modulus, a 254-byte signature gets two leading zero bytes.
    if (result.size() < keyLength) {
        result.padLeft(keyLength, 0);
    }
    return result;
}

SecurityApi::ByteArray WinCryptoProvider::signHashWithRawRsa(const WinCertException& failure,
                                                             const SecurityApi::ByteArray& toSign,
                                                             const SignatureParameters& params)
{
    // The first failure survives only in the log; if this way fails as well, the caller gets the
    // later exception.
    error(failure.getMessage());
    debug("WinCryptoProvider: trying again with raw rsa....");
    SecurityApi::ByteArray digestInfo = getDigestInfoPrefix(params);
    digestInfo.append(toSign);
    const uint32_t keyLength = publicKey_.getModulus().size();
    // For SHA-256 the prefix of 19 bytes and the hash of 32 make 51 bytes. With a 256-byte
    // modulus, PKCS#1 type 1 padding fills the other 205: 00 01, then 202 bytes of FF, then 00.
    const SecurityApi::ByteArray padded =
        SecurityApi::PKCS1Type1Padding().pad(static_cast<int32_t>(keyLength), digestInfo);
    debug("PaddedHash: " + padded.toHexString());

    std::unique_ptr<Platform::ProviderKey> key;
    check(provider_->getUserKey(keySpec_, key), __LINE__);
    SecurityApi::ByteArray little = padded;
    little.reverse();
    std::string buffer = toProvider(little);
    // Needed again here, because a failure in createHash() or setHashValue() leads to this method
    // before signHashObject() has checked the padding kind.
    checkPadding(params, __LINE__);
    check(provider_->decryptRaw(*key, buffer), __LINE__);

    // There are at most two rounds over the same buffer, with no second private-key operation:
    // first the bytes reversed, then as the provider left them. Only an order that passes checks()
    // is returned.
    bool mirrored = true;
    for (;;) {
        SecurityApi::ByteArray signature = fromProvider(buffer);
        if (mirrored) {
            signature.reverse();
        }
        debug("Signature: " + signature.toHexString());
        if (checks(signature, padded, keyLength)) {
            return signature;
        }
        error("Signing operation check failed");
        if (!mirrored) {
            break;
        }
        debug("trying again without mirrored bytes...");
        mirrored = false;
    }
    error("giving up");
    throw WinCertException("check failed after signing with fallback raw rsa operation", __LINE__,
                           kSourceFile, -1);
}

bool WinCryptoProvider::checks(const SecurityApi::ByteArray& signature,
                               const SecurityApi::ByteArray& padded, uint32_t keyLength) const
{
    const SecurityApi::OpensslRsaPtr rsa(publicKey_);
    SecurityApi::ByteArray input = signature;
    // RSA_NO_PADDING takes only input exactly as long as the modulus, so a shorter signature is
    // filled up with leading zeros in this copy.
    input.padLeft(keyLength, 0);
    // At least one byte is allocated, so that output.data() points to real storage even if the
    // reported key size is zero or negative.
    std::vector<unsigned char> output(static_cast<size_t>(std::max(rsa.size(), 1)));
    const int rc =
        rsa.publicEncrypt(input.get(), input.size(), output.data(), output.size(), RSA_NO_PADDING);
    // An OpenSSL failure counts as a failed check and is not thrown, so that the caller can still
    // try the other byte order.
    if (rc <= 0) {
        char text[256] = {};
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        debug("RSA_public_encrypt failed, rc: " + std::to_string(rc) + ", msg: " + text);
        return false;
    }
    const SecurityApi::ByteArray decrypted(output.data(), static_cast<uint32_t>(rc));
    debug("decryptedSig: " + decrypted.toHexString());
    // The whole block is compared, padding and digest prefix included, not just the hash at its
    // end.
    return decrypted == padded;
}

} // namespace ZeroradaRudazazUdozar
