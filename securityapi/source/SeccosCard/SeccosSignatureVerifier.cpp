/*
 * Verifies signatures in software, with the card supplying its media type and, for a card holder's
 * key, the key itself. The four verifyData forms differ in two choices, named or default method
 * and checked or unchecked key, and all of them end in verify. There the key is checked if asked
 * for, fetched from the public key store and handed to the software verifier. verifyWithKey stands
 * apart: it takes the key from its caller and consults neither the key state nor the store.
 */
#include "SeccosCard/SeccosSignatureVerifier.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/SoftVerifier.h"
#include "Common/Exceptions/BankKeysNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosKeyStateManager.h"
#include "SeccosCard/SeccosPublicKeyStore.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosSignatureVerifier"};

constexpr int32_t kHashSha1 = 0;
constexpr int32_t kHashSha256 = 1;
constexpr int32_t kHashRipemd160 = 2;
constexpr int32_t kBankSigningKey = 1;

} // namespace

SeccosSignatureVerifier::SeccosSignatureVerifier(SeccosCard* card, SeccosPublicKeyStore* publicKeys,
                                                 SeccosKeyStateManager* keyStates)
    : card_(card), publicKeys_(publicKeys), keyStates_(keyStates)
{
}

SeccosSignatureVerifier::~SeccosSignatureVerifier() = default;

bool SeccosSignatureVerifier::isSeccos6Or7() const
{
    return SeccosCard::isSeccos6Or7(card_->getMediaType());
}

bool SeccosSignatureVerifier::verifyData(const KeyIdentifier& key, const ByteArray& data,
                                         const ByteArray& signature, int32_t padding, int32_t hash)
{
    return verify(key, data, signature, padding, hash, true);
}

bool SeccosSignatureVerifier::verifyDataDefault(const KeyIdentifier& key, const ByteArray& data,
                                                const ByteArray& signature)
{
    return verifyWithDefaultMethod(key, data, signature, true);
}

bool SeccosSignatureVerifier::verifyDataUnchecked(const KeyIdentifier& key, const ByteArray& data,
                                                  const ByteArray& signature, int32_t padding,
                                                  int32_t hash)
{
    return verify(key, data, signature, padding, hash, false);
}

bool SeccosSignatureVerifier::verifyDataUncheckedDefault(const KeyIdentifier& key,
                                                         const ByteArray& data,
                                                         const ByteArray& signature)
{
    return verifyWithDefaultMethod(key, data, signature, false);
}

bool SeccosSignatureVerifier::verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                                            const ByteArray& signature)
{
    // Unlike verify, this does not hash the data beforehand. To check a PSS signature made by the
    // card over some data, the caller has to pass SHA-256 of that data.
    if (isSeccos6Or7()) {
        return SoftVerifier::verify(key, data, signature, SignaturePaddingPss, kHashSha256, false);
    }
    return SoftVerifier::verify(key, data, signature, SignaturePaddingPkcs1Type1, kHashSha1, false);
}

bool SeccosSignatureVerifier::verify(const KeyIdentifier& key, const ByteArray& data,
                                     const ByteArray& signature, int32_t padding, int32_t hash,
                                     bool checkKey)
{
    // The check runs before the key is fetched, so a bank key that is not validated is not even
    // looked up.
    if (checkKey) {
        checkBankSigningKey(key);
    }
    // For a card holder's key this reads the card on each call, the notepad record included,
    // though number and version are dropped in the next line.
    const PublicKeyRSA stored = publicKeys_->getKey(key);
    const RsaPublicKey publicKey(stored.getModulus(), stored.getExponent());
    // The card's PSS signs SHA-256 of the data as its message, which the
    // software verifier hashes once more.
    const bool cardPss = padding == SignaturePaddingPss && hash == kHashSha256;
    // Other pairs pass the data through unchanged: with PKCS#1 and SHA-1 it is hashed once, inside
    // the software verifier.
    return SoftVerifier::verify(publicKey, cardPss ? sha256(data) : data, signature, padding, hash,
                                false);
}

bool SeccosSignatureVerifier::verifyWithDefaultMethod(const KeyIdentifier& key,
                                                      const ByteArray& data,
                                                      const ByteArray& signature, bool checkKey)
{
    // The media type decides before the key type: on SECCOS 6 and 7 cards every key is checked
    // with the same method.
    if (isSeccos6Or7()) {
        return verify(key, data, signature, SignaturePaddingPss, kHashSha256, checkKey);
    }
    if (key.getKeyType() == kBankSigningKey) {
        return verify(key, data, signature, SignaturePaddingPkcs1Type1, kHashSha1, checkKey);
    }
    return verify(key, data, signature, SignaturePaddingIso9796V2, kHashRipemd160, checkKey);
}

void SeccosSignatureVerifier::checkBankSigningKey(const KeyIdentifier& key)
{
    // The state belongs to the banking account, not to the single key. It is asked first, so a key
    // that is neither validated nor stored is reported as not validated.
    const KeyState state = keyStates_->getKeyState(key.getBankingAccount());
    if (!state.isBankSigningKeyValidated()) {
        raise<KeyNotValidatedException>(kSource, MessageId::BankKeysNotValidated);
    }
    // hasBankKey raises ParameterException for types other than 1 and 2, so the checked forms
    // cannot be used with a card holder's key.
    if (!publicKeys_->hasBankKey(key)) {
        raise<BankKeysNotFoundException>(kSource, MessageId::VerificationKeyMissing);
    }
}

} // namespace SecurityApi
