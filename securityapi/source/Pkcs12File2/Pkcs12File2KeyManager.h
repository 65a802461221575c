#pragma once

#include "Pkcs12File/Pkcs12FileKeyManager.h"

namespace SecurityApi {

class Pkcs12File2;

// The key identifiers of the single-store medium, without decryption keys.
class Pkcs12File2KeyManager : public Pkcs12FileKeyManager {
public:
    explicit Pkcs12File2KeyManager(Pkcs12File2* medium);
    ~Pkcs12File2KeyManager() override;

    // NotSupportedException "DecryptionKey not supported", always.
    HeapObjectPtr<KeyIdentifier> getDecryptionKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDecryptionKeyBuffer(const BankingAccount& account) override;
};

} // namespace SecurityApi
