#pragma once

#include "CardCommon/CardHybridEncrypter.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"

namespace SecurityApi {

class SeccosCard;
class SeccosKeyStateManager;
class SeccosPublicKeyStore;

// Encrypts message keys made of the card's random numbers for the bank's
// encryption key (type 2), in software with PKCS#1 v1.5 padding, once the
// bank's cipher key is validated and in the store.
class SeccosHybridEncrypter : public CardHybridEncrypter {
public:
    // None is owned; all outlive the encrypter.
    SeccosHybridEncrypter(SeccosCard* card, SeccosPublicKeyStore* publicKeys,
                          SeccosKeyStateManager* keyStates);

    // ParameterException 181 for a key type other than 2, before the key
    // state is read.
    ByteArray encryptMessageKey(const KeyIdentifier& key, const ByteArray& messageKey) override;
    ~SeccosHybridEncrypter() override;

    // KeyNotValidatedException 183 when the bank's cipher key is not
    // validated, BankKeysNotFoundException 182 when it is not in the store.
    virtual void checkBankEncryptionKey(const KeyIdentifier& key);

private:
    SeccosCard* card_;
    SeccosPublicKeyStore* publicKeys_;
    SeccosKeyStateManager* keyStates_;
};

} // namespace SecurityApi
