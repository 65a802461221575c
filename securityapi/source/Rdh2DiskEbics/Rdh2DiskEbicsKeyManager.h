#pragma once

#include "Rdh2Disk/Rdh2DiskKeyManager.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"

namespace SecurityApi {

// The key identifiers of an EBICS RDH-2 key file, the electronic-signature
// key (6) and its new key (7) included.
class Rdh2DiskEbicsKeyManager : public Rdh2DiskKeyManager {
public:
    explicit Rdh2DiskEbicsKeyManager(Rdh2DiskEbics* medium);
    ~Rdh2DiskEbicsKeyManager() override;

    HeapObjectPtr<KeyIdentifier> getDigitalSigningKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDigitalSigningKeyBuffer(const BankingAccount& account) override;
};

} // namespace SecurityApi
