/*
 * Signs with RSA test keys through OpenSSL, verifies bank signatures, and answers key information
 * from a map. Padding and hash are chosen by integer codes, which signer and verifier check with
 * the same helpers, so both refuse the same values. Signing data hashes it first and then takes
 * the path for ready hash values. Verification has a checked path, which first consults the bank
 * entry in the fake medium, and an unchecked one that goes straight to the signature; the checked
 * path ends in the unchecked one.
 */
#include "support/FakeMediaCompanions.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>

using namespace SecurityApi;

namespace ZsTest {

namespace {

const char* const kSource = "tests/support/FakeMediaCompanions";

constexpr int32_t kPss = 0;
constexpr int32_t kPkcs1 = 1;
constexpr int32_t kSha256 = 1;

// Hash code 0 gives SHA-1 and 1 gives SHA-256; any other code throws, so callers need no null
// check.
const EVP_MD* digestOf(int32_t hash)
{
    switch (hash) {
    case 0:
        return EVP_sha1();
    case kSha256:
        return EVP_sha256();
    default:
        throw NotSupportedException(formatMessage(207), __LINE__, kSource);
    }
}

// Later code only asks whether the padding equals kPss, so without this check a code such as 2
// would pass as PKCS#1.
void requirePadding(int32_t padding)
{
    if (padding != kPss && padding != kPkcs1) {
        throw NotSupportedException(formatMessage(207), __LINE__, kSource);
    }
}

ByteArray digest(const EVP_MD* md, const ByteArray& data)
{
    // The buffer takes its size from the algorithm, 32 bytes for SHA-256 and 20 for SHA-1, so the
    // length OpenSSL reports is not needed afterwards.
    ByteArray value(static_cast<uint32_t>(EVP_MD_get_size(md)), 0);
    unsigned int length = 0;
    if (EVP_Digest(data.get(), data.size(), value.get(), &length, md, nullptr) != 1) {
        throw SimpleException("digest failed", __LINE__, kSource);
    }
    return value;
}

} // namespace

// --- FakeSigner ----------------------------------------------------------------

const TestRsaKey& FakeSigner::keyOf(const KeyIdentifier& key) const
{
    // The key type alone selects the key; the account in the identifier plays no part.
    const auto found = keys_.find(key.getKeyType());
    if (found == keys_.end()) {
        throw ParameterException(formatMessage(287), __LINE__, kSource);
    }
    return *found->second;
}

ByteArray FakeSigner::signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                               int32_t hash)
{
    requirePadding(padding);
    return signHashValue(key, digest(digestOf(hash), data), padding, hash);
}

// Expects a finished digest whose length fits the hash code, 32 bytes for code 1; the value is not
// hashed again.
ByteArray FakeSigner::signHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                    int32_t padding, int32_t hash)
{
    requirePadding(padding);
    const EVP_MD* md = digestOf(hash);
    const PkeyCtxPtr ctx(EVP_PKEY_CTX_new(keyOf(key).openssl.get(), nullptr));
    size_t length = 0;
    // The order matters: the context must be initialised for signing before it takes settings, and
    // the salt length is accepted only once PSS padding is set. The last call passes no output
    // buffer and just fetches the signature size.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), padding == kPss ? RSA_PKCS1_PSS_PADDING
                                                                : RSA_PKCS1_PADDING) != 1 ||
        (padding == kPss &&
         EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), RSA_PSS_SALTLEN_DIGEST) != 1) ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), md) != 1 ||
        EVP_PKEY_sign(ctx.get(), nullptr, &length, hashValue.get(), hashValue.size()) != 1) {
        throw SimpleException("signing failed", __LINE__, kSource);
    }
    ByteArray signature(static_cast<uint32_t>(length), 0);
    // On entry length is the buffer's capacity, on return the bytes written; for a 2048-bit key
    // both are 256.
    if (EVP_PKEY_sign(ctx.get(), signature.get(), &length, hashValue.get(), hashValue.size()) !=
        1) {
        throw SimpleException("signing failed", __LINE__, kSource);
    }
    return signature;
}

ByteArray FakeSigner::signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue)
{
    return signHashValue(key, hashValue, kPkcs1, kSha256);
}

// Always SHA-256 whatever the key, which matches the hash that signHashValueDefault assumes.
ByteArray FakeSigner::hashData(const KeyIdentifier& /*key*/, const ByteArray& data)
{
    return digest(EVP_sha256(), data);
}

// --- FakeSignatureVerifier -----------------------------------------------------

void FakeSignatureVerifier::requireValidated(const KeyIdentifier& key) const
{
    // The flag is read afresh on each call, so a change to the entry counts from the next
    // verification.
    if (!medium_->entryFor(key.getBankingAccount()).keyState.isBankSigningKeyValidated()) {
        throw SimpleException("The bank keys are not validated.", __LINE__, kSource);
    }
}

// A bank key not marked as validated raises an exception instead of returning false, even if the
// signature would match.
bool FakeSignatureVerifier::verifyData(const KeyIdentifier& key, const ByteArray& data,
                                       const ByteArray& signature, int32_t padding, int32_t hash)
{
    requireValidated(key);
    return verifyDataUnchecked(key, data, signature, padding, hash);
}

bool FakeSignatureVerifier::verifyDataDefault(const KeyIdentifier& key, const ByteArray& data,
                                              const ByteArray& signature)
{
    return verifyData(key, data, signature, kPkcs1, kSha256);
}

// Ignores the validated flag. The account is not consulted either: the one bankKey_ serves every
// bank.
bool FakeSignatureVerifier::verifyDataUnchecked(const KeyIdentifier& key, const ByteArray& data,
                                                const ByteArray& signature, int32_t padding,
                                                int32_t hash)
{
    if (key.getKeyType() != KeyType::BankSignature) {
        throw ParameterException(formatMessage(287), __LINE__, kSource);
    }
    requirePadding(padding);
    return opensslVerify(bankKey_, data, signature, digestOf(hash), padding == kPss);
}

bool FakeSignatureVerifier::verifyDataUncheckedDefault(const KeyIdentifier& key,
                                                       const ByteArray& data,
                                                       const ByteArray& signature)
{
    return verifyDataUnchecked(key, data, signature, kPkcs1, kSha256);
}

bool FakeSignatureVerifier::verifyWithKey(const RsaPublicKey& /*key*/, const ByteArray& /*data*/,
                                          const ByteArray& /*signature*/)
{
    throw NotSupportedException(formatMessage(208, "verifyWithKey"), __LINE__, kSource);
}

// --- FakeKeyInfoManager --------------------------------------------------------

KeyInfo FakeKeyInfoManager::getKeyInfo(const KeyIdentifier& key)
{
    if (refused_) {
        throw NotSupportedException(formatMessage(208, "getKeyInfo"), __LINE__, kSource);
    }
    // An unknown key type yields a default KeyInfo, not an exception; only the refused_ switch
    // makes the call throw.
    const auto found = infos_.find(key.getKeyType());
    return found == infos_.end() ? KeyInfo() : found->second;
}

} // namespace ZsTest
