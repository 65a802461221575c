/*
 * Checks signatures with SoftVerifier, against the bank's signing key or a key the caller hands
 * in. The default form runs through verifyData with fixed codes and so includes its check of the
 * bank keys.
 */
#include "Rdh2DiskEbics/Rdh2DiskEbicsSignatureVerifier.h"

#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/SoftVerifier.h"

namespace SecurityApi {

Rdh2DiskEbicsSignatureVerifier::Rdh2DiskEbicsSignatureVerifier(Rdh2DiskEbics* medium)
    : Rdh2DiskSignatureVerifier(medium, 1)
{
}

Rdh2DiskEbicsSignatureVerifier::~Rdh2DiskEbicsSignatureVerifier() = default;

bool Rdh2DiskEbicsSignatureVerifier::verifyData(const KeyIdentifier& key, const ByteArray& data,
                                                const ByteArray& signature, int32_t padding,
                                                int32_t hash)
{
    // Throws before the signature is looked at, so a false result does not stand for bank keys
    // that are not validated.
    requireValidatedBankKeys(key);
    return SoftVerifier::verify(bankSigningKey(key), data, signature, padding, hash, false);
}

bool Rdh2DiskEbicsSignatureVerifier::verifyDataDefault(const KeyIdentifier& key,
                                                       const ByteArray& data,
                                                       const ByteArray& signature)
{
    return verifyData(key, data, signature, SignaturePaddingPkcs1Type1, HashAlgorithmSha1);
}

// Takes the key as given and does not consult the key state, so it also works for a key that the
// file does not hold.
bool Rdh2DiskEbicsSignatureVerifier::verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                                                   const ByteArray& signature)
{
    return SoftVerifier::verify(key, data, signature, SignaturePaddingPkcs1Type1, HashAlgorithmSha1,
                                false);
}

} // namespace SecurityApi
