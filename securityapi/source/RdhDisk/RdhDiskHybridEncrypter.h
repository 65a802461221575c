#pragma once

#include "Common/Crypto/RandomGenerator.h"
#include "Common/Crypto/RsaEncipher.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/HybridEncrypter.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/RsaPublicKey.h"
#include "RdhDisk/RdhDiskCompanion.h"

#include <cstdint>

namespace SecurityApi {

inline constexpr ErrorSource kRdhDiskHybridEncrypterSource{
    "../securityapi/source/RdhDisk/RdhDiskHybridEncrypter"};

// Makes message keys and encrypts them for the bank's encryption key (type
// 2) that the key file holds for the bank of the access, once both bank
// keys are validated. The banking protocols encrypt message keys raw: the
// key, put to the modulus length with leading zero bytes, to the power of
// the bank's exponent, without further padding.
template <class Medium>
class RdhDiskHybridEncrypter : public HybridEncrypter, protected RdhDiskCompanion<Medium> {
    using Companion = RdhDiskCompanion<Medium>;

public:
    using typename Companion::BankKey;
    using typename Companion::Connection;

    // ParameterException 181 for another key type, checked first, and for a
    // bank key whose exponent is too small for the power to wrap the modulus
    // (the result would be the plain key's power, open to an integer root);
    // KeyNotValidatedException 12, KeyNotFoundException 11; ParameterException
    // 51 for a message key longer than the modulus.
    ByteArray encryptMessageKey(const KeyIdentifier& key, const ByteArray& messageKey) override
    {
        if (key.getKeyType() != KeyType::BankEncryption) {
            raise<ParameterException>(kRdhDiskHybridEncrypterSource,
                                      MessageId::InvalidEncryptionKey);
        }
        const Connection connection = this->connectionOf(key.getBankingAccount());
        const KeyState state = connection.getKeyState();
        if (!state.isBankCipherKeyValidated() || !state.isBankSigningKeyValidated()) {
            raise<KeyNotValidatedException>(kRdhDiskHybridEncrypterSource,
                                            MessageId::BankKeysNotValidated);
        }
        const BankKey* bankKey = this->findBankKey(connection, KeyType::BankEncryption);
        if (bankKey == nullptr) {
            raise<KeyNotFoundException>(kRdhDiskHybridEncrypterSource,
                                        MessageId::BankKeysMissingBankCodeCountryCode,
                                        Companion::textOf(connection.getBankCode()),
                                        Companion::textOf(connection.getCountryCode()));
        }
        const RsaPublicKey publicKey(bankKey->getModulus(), bankKey->getExponent());
        if (!wrapsModulus(publicKey, messageKey)) {
            raise<ParameterException>(kRdhDiskHybridEncrypterSource,
                                      MessageId::InvalidEncryptionKey);
        }
        ByteArray padded(messageKey);
        padded.setSensitive();
        padded.padLeft(publicKey.getModulus().size(), 0x00);
        return rsaEncipher(publicKey, padded, RsaNoPadding);
    }

    ~RdhDiskHybridEncrypter() override = default;

protected:
    explicit RdhDiskHybridEncrypter(Medium* medium) : Companion(medium) {}

    // `count` random bytes in a sensitive array.
    static ByteArray randomKey(uint16_t count)
    {
        ByteArray key = RandomGenerator::getRandomBytes(count, ByteArray());
        key.setSensitive();
        return key;
    }

private:
    // Whether a key of the message key's length, raised to the exponent, is
    // sure to exceed the modulus: key bits x e above the modulus bits. An
    // exponent of more than 32 bits always is.
    static bool wrapsModulus(const RsaPublicKey& key, const ByteArray& messageKey)
    {
        ByteArray exponent = key.getExponent();
        exponent.trimLeft(0x00);
        if (exponent.size() > 4) {
            return true;
        }
        uint64_t e = 0;
        for (uint32_t i = 0; i < exponent.size(); ++i) {
            e = (e << 8) | exponent.at(i);
        }
        const uint64_t keyBits = 8ULL * messageKey.size();
        return keyBits * e > key.getModulusBitLength();
    }
};

} // namespace SecurityApi
