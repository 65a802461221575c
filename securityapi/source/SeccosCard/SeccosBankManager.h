#pragma once

#include "Common/Media/BankManager.h"
#include "SeccosCard/SeccosCardEF_NP_Record.h"

#include <cstdint>

namespace SecurityApi {

class SeccosCard;

// The bank entries of a SECCOS card: one per record of its notepad, the
// record number being the entry's bank reference. Records 1 to 20 are
// counted once per manager; adding and deleting entries keep the count.
// Texts stand on the card as Windows-1252 bytes.
class SeccosBankManager : public BankManager {
public:
    static constexpr int32_t kMaxRecords = 20;

    explicit SeccosBankManager(SeccosCard* card);
    ~SeccosBankManager() override;

    HashValueInfo getHashValueInfo(const BankingAccount& account) override;
    void updateHashValueInfo(const BankingAccount& account, const HashValueInfo& info) override;
    // Replaces the user-key information and removes the stored hash value of
    // the bank keys.
    void updateInfoUserKey(const BankingAccount& account, const KeyInfo& signingKey,
                           const KeyInfo& decryptionKey, const KeyInfo& digitalKey) override;
    // Key number 5, version 1 for all three keys; the hash value stays.
    void updateInfoUserKeyToRDH5(const BankingAccount& account) override;
    void deleteBank(const BankingAccount& account) override;
    int32_t getBankCount() override;
    int32_t getUsedBankCount() override;
    int32_t getMaxCustomerIdCount() override;
    int32_t getMaxCustomerIdsPerBank() override { return 1; }
    int32_t getMediumLimit() override { return kMaxRecords; }
    BankingAccount readEntry(int32_t position) override;
    // The key state, hash value and user keys of the entry stay.
    void updateBankingAccount(const BankingAccount& oldAccount,
                              BankingAccount& newAccount) override;
    // Takes the first free record; NoSpaceException 203 when there is none.
    void addBankingAccount(BankingAccount& account) override;

    virtual SeccosCardEF_NP_Record readRecord(int32_t recordNumber);
    // The record with the account's bank, user, first communication block
    // and customer id.
    virtual SeccosCardEF_NP_Record fillRecord(const SeccosCardEF_NP_Record& record,
                                              const BankingAccount& account);
    virtual void countEntries();

private:
    void writeRecord(int32_t recordNumber, const SeccosCardEF_NP_Record& record);
    // A new entry of this card's type.
    SeccosCardEF_NP_Record newRecord() const;

    SeccosCard* card_;
    int32_t entryCount_ = 0;
    int32_t usableCount_ = 0;
    bool counted_ = false;
};

} // namespace SecurityApi
