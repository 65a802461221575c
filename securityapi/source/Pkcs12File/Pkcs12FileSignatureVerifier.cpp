/*
 * Verifies signatures in software with RSA public keys. The methods that take a key identifier
 * first fetch the bank's key from the medium, then join the others in the five-argument
 * verifyWithKey, the single place that calls SoftVerifier. The default forms differ only in
 * filling in the padding and hash. No state is changed on the way.
 */
#include "Pkcs12File/Pkcs12FileSignatureVerifier.h"

#include "Common/Crypto/SoftVerifier.h"
#include "Common/Values/KeyIdentifier.h"
#include "Pkcs12File/Pkcs12File.h"

namespace SecurityApi {

namespace {

// These two values are the default procedure for verification. Pkcs12FileSigner defaults to
// padding 3 instead, so a signature from signHashValueDefault does not match the defaults used
// here.
constexpr int32_t kIso9796v2 = 2;
constexpr int32_t kRipemd160 = 2;

} // namespace

Pkcs12FileSignatureVerifier::Pkcs12FileSignatureVerifier(Pkcs12File* medium) : medium_(medium) {}

Pkcs12FileSignatureVerifier::~Pkcs12FileSignatureVerifier() = default;

RsaPublicKey Pkcs12FileSignatureVerifier::getBankPublicKey(const KeyIdentifier& key) const
{
    // The lookup raises if the account's bank or the key is missing, so verification then ends in
    // an exception and not in false.
    const HeapObjectPtr<Pkcs12FileBankKey> bankKey =
        medium_->getBankKeyOf(key.getBankingAccount(), key.getKeyType());
    return RsaPublicKey(bankKey->getModulus(), bankKey->getExponent());
}

bool Pkcs12FileSignatureVerifier::verifyData(const KeyIdentifier& key, const ByteArray& data,
                                             const ByteArray& signature, int32_t padding,
                                             int32_t hash)
{
    return verifyWithKey(getBankPublicKey(key), data, signature, padding, hash);
}

bool Pkcs12FileSignatureVerifier::verifyDataDefault(const KeyIdentifier& key, const ByteArray& data,
                                                    const ByteArray& signature)
{
    return verifyWithKey(getBankPublicKey(key), data, signature);
}

bool Pkcs12FileSignatureVerifier::verifyDataUnchecked(const KeyIdentifier& key,
                                                      const ByteArray& data,
                                                      const ByteArray& signature, int32_t padding,
                                                      int32_t hash)
{
    // verifyData asks for no validation state itself, so the unchecked form can share it. The call
    // is virtual: a subclass that overrides verifyData changes this method too.
    return verifyData(key, data, signature, padding, hash);
}

bool Pkcs12FileSignatureVerifier::verifyDataUncheckedDefault(const KeyIdentifier& key,
                                                             const ByteArray& data,
                                                             const ByteArray& signature)
{
    return verifyWithKey(getBankPublicKey(key), data, signature);
}

bool Pkcs12FileSignatureVerifier::verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                                                const ByteArray& signature)
{
    // Goes through the virtual five-argument overload, so an override of that one also governs the
    // default forms.
    return verifyWithKey(key, data, signature, kIso9796v2, kRipemd160);
}

bool Pkcs12FileSignatureVerifier::verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                                                const ByteArray& signature, int32_t padding,
                                                int32_t hash)
{
    return SoftVerifier::verify(key, data, signature, padding, hash, false);
}

} // namespace SecurityApi
