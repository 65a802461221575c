/*
 * Decides whether a signature over some data belongs to a bank key. The entry points that take a
 * padding and a hash kind refuse foreign procedures first; those that take a key identifier then
 * meet in verify, where a flag says whether the key must also pass the bank-key check. The card
 * variant picks the path from there: older cards only supply the key for a software check, the
 * others do the check on the chip.
 */
#include "BdbCard/BdbCardSignatureVerifier.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_BNK.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "BdbCard/BdbCardDF_BANKING_IPF.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "BdbCard/BdbCardSigner.h"
#include "CardCommon/CardBankKeyIdentifier.h"
#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/ISO9796V1AnnexA.h"
#include "Common/Crypto/SoftVerifier.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardSignatureVerifier"};
// The one key-log status that passes the bank-key check; the comparison is exact, so a key with
// any other status is refused.
constexpr unsigned char kValidated = 0x10;
constexpr int32_t kRipemd160 = 2;

// An unsupported pair ends in an exception instead of a false result, so callers can tell it from
// a signature that does not match.
void checkProcedure(int32_t padding, int32_t hash)
{
    if (!BdbCardSigner::isOwnProcedure(padding, hash)) {
        raise<NotSupportedException>(kSource, MessageId::FunctionNotSupportedMedium);
    }
}

} // namespace

BdbCardSignatureVerifier::~BdbCardSignatureVerifier() = default;

bool BdbCardSignatureVerifier::verifyData(const KeyIdentifier& key, const ByteArray& data,
                                          const ByteArray& signature, int32_t padding, int32_t hash)
{
    checkProcedure(padding, hash);
    return verifyDataDefault(key, data, signature);
}

bool BdbCardSignatureVerifier::verifyDataDefault(const KeyIdentifier& key, const ByteArray& data,
                                                 const ByteArray& signature)
{
    return verify(key, data, signature, true);
}

bool BdbCardSignatureVerifier::verifyDataUnchecked(const KeyIdentifier& key, const ByteArray& data,
                                                   const ByteArray& signature, int32_t padding,
                                                   int32_t hash)
{
    checkProcedure(padding, hash);
    return verifyDataUncheckedDefault(key, data, signature);
}

bool BdbCardSignatureVerifier::verifyDataUncheckedDefault(const KeyIdentifier& key,
                                                          const ByteArray& data,
                                                          const ByteArray& signature)
{
    return verify(key, data, signature, false);
}

// Works on the key passed in and touches neither the card nor the key store, which lets verify use
// it once it has read a variant-1 key.
bool BdbCardSignatureVerifier::verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                                             const ByteArray& signature)
{
    return SoftVerifier::verify(key, data, signature, SignaturePaddingIso9796V1, kRipemd160, true);
}

bool BdbCardSignatureVerifier::verify(const KeyIdentifier& key, const ByteArray& data,
                                      const ByteArray& signature, bool checkBankKey)
{
    // This branch returns before checkBankKey is looked at, so the flag matters only for the chip
    // path below.
    if (!card_->isVariant2Or3()) {
        const PublicKeyRSA bankKey = keyStore_->getKey(key);
        return verifyWithKey(RsaPublicKey(bankKey.getModulus(), bankKey.getExponent()), data,
                             signature);
    }
    // The chip and the key log address the bank key by this number, so it is needed with or
    // without the check.
    const unsigned char keyNumber =
        BdbCardKeyManager::bankKeyOf(key).getPublicKeyIdentifier().getKeyNumber();
    if (checkBankKey) {
        card_->getDF_BANKING()->getEF_BNK()->serializeRecord(
            key.getBankingAccount().getBankReference());
        // The type is tested before the key log is read, so a key of another type fails with its
        // own exception and not as one that is not validated.
        if (key.getKeyType() != KeyType::BankSignature) {
            raise<ParameterException>(kSource, MessageId::KeyStateCannotChecked);
        }
        if (card_->getDF_BANKING()->getEF_KEY_LOG()->readKeyDescriptor(keyNumber).getStatus() !=
            kValidated) {
            raise<KeyNotValidatedException>(kSource, MessageId::VerifySignatureKeyNotYetValidated);
        }
    }
    const ByteArray hash = ripemd160(data);
    if (card_->verifySignature(keyNumber, hash, signature)) {
        return true;
    }
    // The signer may have handed on n - s instead of s, so a refusal of the first form is not
    // final. With a modulus of 33 and a received value of 12, the second attempt presents 21. The
    // modulus comes from the IPF record of the same key number the chip verifies with.
    const ByteArray modulus =
        card_->getDF_BANKING()->getIPF()->getIPFRecord(keyNumber).getModulus();
    const ByteArray complement = ISO9796V1AnnexA().complement(modulus, signature);
    return card_->verifySignature(keyNumber, ripemd160(data), complement);
}

} // namespace SecurityApi
