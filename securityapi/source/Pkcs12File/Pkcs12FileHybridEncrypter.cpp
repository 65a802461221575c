#include "Pkcs12File/Pkcs12FileHybridEncrypter.h"

#include "Common/KeyIdentifier.h"
#include "Common/KeyNotValidatedException.h"
#include "Common/KeyState.h"
#include "Common/KeyTypes.h"
#include "Common/ParameterException.h"
#include "Common/Raise.h"
#include "Common/RandomGenerator.h"
#include "Common/RsaEncipher.h"
#include "Common/RsaPublicKey.h"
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
    const KeyState state = Pkcs12FileKeyStateManager(medium_).getKeyState(key.getBankingAccount());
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
    ByteArray padded = messageKey;
    padded.setSensitive();
    padded.padLeft(publicKey.getModulus().size(), 0);
    return rsaEncipher(publicKey, padded, kRawRsa);
}

ByteArray Pkcs12FileHybridEncrypter::makeMessageKey()
{
    return RandomGenerator::getRandomBytes(kMessageKeyLength, ByteArray());
}

} // namespace SecurityApi
