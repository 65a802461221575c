#pragma once

#include "Common/Media/BankManager.h"

namespace SecurityApi {

class Pkcs12File;

// The bank entries of a PKCS#12 key file: entry n is the medium's bank
// connection at position n - 1. A deleted entry keeps its position (empty),
// so the entries behind it keep their numbers. An entry added without keys
// has no certificate and is gone once the file is opened again.
class Pkcs12FileBankManager : public BankManager {
public:
    explicit Pkcs12FileBankManager(Pkcs12File* medium);
    ~Pkcs12FileBankManager() override;

    // BankNotFoundException 19 for 0, past the end or a deleted entry.
    void deleteBank(const BankingAccount& account) override;
    // The positions, deleted ones included, plus 1.
    int32_t getBankCount() override;
    int32_t getUsedBankCount() override;
    int32_t getMaxCustomerIdCount() override;
    int32_t getMaxCustomerIdsPerBank() override;
    int32_t getMediumLimit() override;
    BankingAccount readEntry(int32_t position) override;
    void updateBankingAccount(const BankingAccount& oldAccount,
                              BankingAccount& newAccount) override;
    void addBankingAccount(BankingAccount& account) override;

private:
    Pkcs12File* medium_;
};

} // namespace SecurityApi
