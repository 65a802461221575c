/*
 * Encrypts message keys with a bank's public RSA key and makes new random ones. A request passes
 * the key type test first and the validation test second, and only then is the bank key fetched
 * from the medium.
 */
#include "Pkcs12File/Pkcs12FileHybridEncrypter.h"

#include "Common/Crypto/RandomGenerator.h"
#include "Common/Crypto/RsaEncipher.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/RsaPublicKey.h"
#include "Pkcs12File/Pkcs12File.h"
#include "Pkcs12File/Pkcs12FileKeyStateManager.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/Pkcs12FileHybridEncrypter"};
constexpr int32_t kRawRsa = 3;

} // namespace

Pkcs12FileHybridEncrypter::Pkcs12FileHybridEncrypter(Pkcs12File* medium) : medium_(medium) {}

Pkcs12FileHybridEncrypter::~Pkcs12FileHybridEncrypter() = default;

void Pkcs12FileHybridEncrypter::checkBankKeysValidated(const KeyIdentifier& key) const
{
    // The state is asked for anew on each call, so a change in validation takes effect at once.
    const KeyState state = Pkcs12FileKeyStateManager(medium_).getKeyState(key.getBankingAccount());
    // Both bank keys must be validated, although only the encryption key is used here.
    if (!state.isBankCipherKeyValidated() || !state.isBankSigningKeyValidated()) {
        raise<KeyNotValidatedException>(kSource, MessageId::BankKeysNotValidated);
    }
}

ByteArray Pkcs12FileHybridEncrypter::encryptMessageKey(const KeyIdentifier& key,
                                                       const ByteArray& messageKey)
{
    if (key.getKeyType() != KeyType::BankEncryption) {
        raise<ParameterException>(kSource, MessageId::InvalidEncryptionKey);
    }
    checkBankKeysValidated(key);
    const HeapObjectPtr<Pkcs12FileBankKey> bankKey =
        medium_->getBankKeyOf(key.getBankingAccount(), KeyType::BankEncryption);
    const RsaPublicKey publicKey(bankKey->getModulus(), bankKey->getExponent());
    // Works on a copy, so the caller's message key keeps its length.
    ByteArray padded = messageKey;
    padded.setSensitive();
    // Raw RSA adds no padding of its own and needs a block as long as the modulus. Zeros on the
    // left do not change the number: with a 256-byte modulus, a 16-byte key gets 240 of them.
    padded.padLeft(publicKey.getModulus().size(), 0);
    return rsaEncipher(publicKey, padded, kRawRsa);
}

ByteArray Pkcs12FileHybridEncrypter::makeMessageKey()
{
    return RandomGenerator::getRandomBytes(kMessageKeyLength, ByteArray());
}

} // namespace SecurityApi
