#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/KeyIdentifier.h"

namespace SecurityApi {

// Names the keys of a bank access: each operation makes the KeyIdentifier of
// one key type (KeyTypes.h) for the account. A medium that lacks the key
// refuses with NotSupportedException.
class KeyManager {
public:
    virtual HeapObjectPtr<KeyIdentifier> getEncryptionKey(const BankingAccount& account) = 0;
    virtual HeapObjectPtr<KeyIdentifier> getDecryptionKey(const BankingAccount& account) = 0;
    virtual HeapObjectPtr<KeyIdentifier> getSigningKey(const BankingAccount& account) = 0;
    virtual HeapObjectPtr<KeyIdentifier> getVerifySignKey(const BankingAccount& account) = 0;
    virtual HeapObjectPtr<KeyIdentifier> getSigningKeyBuffer(const BankingAccount& account) = 0;
    virtual HeapObjectPtr<KeyIdentifier> getDecryptionKeyBuffer(const BankingAccount& account) = 0;
    virtual HeapObjectPtr<KeyIdentifier> getDigitalSigningKey(const BankingAccount& account) = 0;
    virtual HeapObjectPtr<KeyIdentifier>
    getDigitalSigningKeyBuffer(const BankingAccount& account) = 0;
    virtual ~KeyManager();
};

} // namespace SecurityApi
