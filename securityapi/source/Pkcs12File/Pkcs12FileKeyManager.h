/*
 * Maps the role a key plays for a banking account to the KeyIdentifier that the medium's other
 * managers take as argument. Callers ask here first and then pass the result on, so a change of
 * key type in one method changes which key those managers pick.
 */
#pragma once

#include "Common/Media/KeyManager.h"

namespace SecurityApi {

class Pkcs12File;

// The key identifiers of a bank access, one fixed key type each; the medium
// is not consulted.
class Pkcs12FileKeyManager : public KeyManager {
public:
    // The pointer is accepted but not stored, so the object does not depend on the medium's
    // lifetime.
    explicit Pkcs12FileKeyManager(Pkcs12File* medium);
    Pkcs12FileKeyManager(const Pkcs12FileKeyManager&) = delete;
    Pkcs12FileKeyManager& operator=(const Pkcs12FileKeyManager&) = delete;
    ~Pkcs12FileKeyManager() override;

    HeapObjectPtr<KeyIdentifier> getEncryptionKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDecryptionKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getSigningKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getVerifySignKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getSigningKeyBuffer(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDecryptionKeyBuffer(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDigitalSigningKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDigitalSigningKeyBuffer(const BankingAccount& account) override;
};

} // namespace SecurityApi
