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

    virtual PublicKeyRSA getBankKey(HeapObjectPtr<KeyIdentifier> key) = 0;
    virtual void addBankKey(HeapObjectPtr<KeyIdentifier> key, const PublicKeyRSA& publicKey) = 0;
    virtual bool hasBankKey(HeapObjectPtr<KeyIdentifier> key) = 0;
    // Whether the keys outlive the store.
    virtual bool isPersistent() const = 0;
    virtual ~SeccosExternalBankKeyStore();
};

} // namespace SecurityApi
