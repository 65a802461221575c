/*
 * Produces signatures with the card holder's key on the chip and brings them into the form that is
 * handed on. The variants with a padding and a hash kind check the procedure and pass to the
 * default ones. signHashValueDefault wraps signChecked, lifting a key in status 07 to 10 around
 * the call, while signChecked tests the key, lets the card sign and normalises the result.
 */
#include "BdbCard/BdbCardSigner.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "BdbCard/BdbCardDF_BANKING_IPF.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "CardCommon/CardHolderKeyIdentifier.h"
#include "Common/Crypto/ISO9796V1AnnexA.h"
#include "Common/Exceptions/ActionNotAllowedException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardSigner"};
constexpr unsigned char kGenerated = 0x07;
constexpr unsigned char kActive = 0x10;

void checkProcedure(int32_t padding, int32_t hash)
{
    if (!BdbCardSigner::isOwnProcedure(padding, hash)) {
        raise<NotSupportedException>(kSource, MessageId::FunctionNotSupportedMedium);
    }
}

} // namespace

BdbCardSigner::~BdbCardSigner() = default;

ByteArray BdbCardSigner::signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                                  int32_t hash)
{
    checkProcedure(padding, hash);
    // signDataDefault is inherited from Signer; this class overrides only the hash-value
    // counterpart.
    return signDataDefault(key, data);
}

ByteArray BdbCardSigner::signHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                       int32_t padding, int32_t hash)
{
    checkProcedure(padding, hash);
    return signHashValueDefault(key, hashValue);
}

ByteArray BdbCardSigner::signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue)
{
    const unsigned char privateKey =
        BdbCardKeyManager::holderKeyOf(key).getPrivateKeyIdentifier().getKeyNumber();
    BdbCardDF_BANKING_EF_KEY_LOG* keyLog = card_->getDF_BANKING()->getEF_KEY_LOG();
    // This local descriptor is used for both later writes with only its status changed, so its
    // other fields go back as they were read.
    BdbCardKeyDescriptor descriptor = keyLog->readKeyDescriptor(privateKey);
    // Any other status goes through unchanged, and signChecked decides whether the key may sign.
    if (descriptor.getStatus() != kGenerated) {
        return signChecked(key, hashValue);
    }
    // A generated key signs as an active one; it stays generated (07) until
    // the key state manager activates it, also when the check or the card
    // refuses the signature.
    descriptor.setStatus(kActive);
    // This has to be on the card before signChecked runs, because that reads the descriptor afresh
    // and refuses a key that is not validated.
    keyLog->writeKeyDescriptor(privateKey, descriptor);
    ByteArray signature;
    try {
        signature = signChecked(key, hashValue);
    } catch (...) {
        descriptor.setStatus(kGenerated);
        try {
            card_->getDF_BANKING()->getEF_KEY_LOG()->writeKeyDescriptor(privateKey, descriptor);
        } catch (...) {
            // The first failure is the one the caller needs to see.
        }
        // The inner handler has ended by now, so this rethrows the exception from signChecked even
        // when the write-back failed as well.
        throw;
    }
    descriptor.setStatus(kGenerated);
    // An error in this write reaches the caller, and the signature is then not returned.
    card_->getDF_BANKING()->getEF_KEY_LOG()->writeKeyDescriptor(privateKey, descriptor);
    return signature;
}

ByteArray BdbCardSigner::signChecked(const KeyIdentifier& key, const ByteArray& hashValue)
{
    // The cast holds because the only caller, signHashValueDefault, has already passed the key
    // through holderKeyOf.
    const auto& holder = dynamic_cast<const CardHolderKeyIdentifier&>(key);
    const unsigned char privateKey = holder.getPrivateKeyIdentifier().getKeyNumber();
    const unsigned char publicKey = holder.getPublicKeyIdentifier().getKeyNumber();
    if (key.getKeyType() != KeyType::UserSigning) {
        raise<ParameterException>(kSource, MessageId::KeyStateCannotChecked);
    }
    BdbCardDF_BANKING_EF_KEY_LOG* keyLog = card_->getDF_BANKING()->getEF_KEY_LOG();
    // The buffer key is judged by the lock of its buffer, the others by their own key-log entry.
    if (privateKey == BdbCard::kSigningKeyBuffer) {
        if (!keyLog->isBufferLocked(KeyType::UserSigning)) {
            raise<ActionNotAllowedException>(kSource, MessageId::BufferMayOnlyReadWhenBlocked);
        }
    } else if (!keyLog->readKeyDescriptor(privateKey).isValidated()) {
        raise<KeyNotValidatedException>(kSource, MessageId::SignatureKeyNotYetValidated);
    }
    const ByteArray signature = card_->computeSignature(privateKey, publicKey, hashValue);
    const ByteArray modulus =
        card_->getDF_BANKING()->getIPF()->getIPFRecord(publicKey).getModulus();
    // With a modulus of 33 and a chip signature of 21, the smaller form 12 is handed on.
    ByteArray result = ISO9796V1AnnexA().compute(modulus, signature, true);
    // The smaller value can need fewer bytes than the modulus: 95 bytes under a 96-byte modulus
    // get one leading 00, so the length stays fixed.
    result.padLeft(modulus.size(), 0x00);
    return result;
}

} // namespace SecurityApi
