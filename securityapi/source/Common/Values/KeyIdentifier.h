#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/BankingAccount.h"

#include <cstdint>

namespace SecurityApi {

// Names one key of one bank access: the key's role (as the key managers of
// the media code it) and the bank access. Card media derive their own
// identifiers from it.
class KeyIdentifier : public HeapObject {
public:
    KeyIdentifier(int32_t keyType, const BankingAccount& account);
    ~KeyIdentifier() override;

    static HeapObjectPtr<KeyIdentifier> create(int32_t keyType, const BankingAccount& account);

    int32_t getKeyType() const { return keyType_; }
    BankingAccount getBankingAccount() const { return account_; }

private:
    int32_t keyType_;
    BankingAccount account_;
};

} // namespace SecurityApi
