#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/PublicKeyRSA.h"

namespace SecurityApi {

// Where the public keys of a bank live beside a SECCOS card, which holds
// only their hash value.
class SeccosExternalBankKeyStore {
public:
    SeccosExternalBankKeyStore() = default;
    SeccosExternalBankKeyStore(const SeccosExternalBankKeyStore&) = delete;
    SeccosExternalBankKeyStore& operator=(const SeccosExternalBankKeyStore&) = delete;

    virtual PublicKeyRSA getBankKey(const KeyIdentifier& key) = 0;
    virtual void addBankKey(const KeyIdentifier& key, const PublicKeyRSA& publicKey) = 0;
    virtual bool hasBankKey(const KeyIdentifier& key) = 0;
    // Whether the keys outlive the store.
    virtual bool isPersistent() const = 0;
    virtual ~SeccosExternalBankKeyStore();
};

} // namespace SecurityApi
