#pragma once

#include "Common/Media/BankManager.h"
#include "Common/Values/BankingAccount.h"
#include "Rdh1Disk/Rdh1Disk.h"
#include "Rdh1Disk/Rdh1DiskCompanion.h"

#include <cstdint>
#include <optional>

namespace SecurityApi {

// The bank accesses of an RDH-1 key file as bank entries: entry `i` is the
// i-th F4 record, at most 10. The file keeps no customer ids. The first
// access gets a new user key ring with new keys; every later one shares the
// ring of the last access before it.
class Rdh1DiskBankManager : public BankManager, protected Rdh1DiskCompanion {
public:
    static constexpr int32_t kMaxBankConnections = 10;

    explicit Rdh1DiskBankManager(Rdh1Disk* medium);
    ~Rdh1DiskBankManager() override;

    // Removes the first of the 10 entries equal to the account, with its
    // ring unless another access uses it and with the bank keys of its bank
    // unless another access of the bank needs them.
    void deleteBank(const BankingAccount& account) override;
    int32_t getBankCount() override;
    int32_t getUsedBankCount() override;
    int32_t getMaxCustomerIdCount() override;
    int32_t getMaxCustomerIdsPerBank() override;
    int32_t getMediumLimit() override;
    // BankNotFoundException 19 for 0 or a position past the last access.
    BankingAccount readEntry(int32_t position) override;
    std::optional<BankingAccount> findEntry(int32_t position) override;
    // The access at the old account's bank reference takes the new fields,
    // keeping its ring and key state; ParameterException 173 when that
    // access is no longer the old account, so that a stale reference never
    // changes another access. A new bank clears the bank-key flags.
    void updateBankingAccount(const BankingAccount& oldAccount,
                              BankingAccount& newAccount) override;
    // NoSpaceException 327 with 10 accesses; ParameterException 51 for a
    // text longer than its field. Once written, the account takes its
    // record number as bank reference.
    void addBankingAccount(BankingAccount& account) override;
};

} // namespace SecurityApi
