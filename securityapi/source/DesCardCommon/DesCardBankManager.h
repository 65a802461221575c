#pragma once

#include "Common/Media/BankManager.h"
#include "Common/Messages/MessageId.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

class CardMedia;

// The five bank accesses of a DES card, one per 88-byte record of its bank
// file (short identifier 1A); the record number is the bank reference. A
// record starting with 00 or FF is empty, a deleted one is 88 blanks (it
// reads as an incomplete entry, so it is free again). Customer system id and
// customer ids are not kept.
//
// Record layout: bank name (20), bank code as packed BCD (4), communication
// service (1), communication address (28), its add-on (2), country code (3)
// and user id (30), texts filled with blanks. Every field is checked before
// a record is written, so a refused account leaves the card unchanged.
class DesCardBankManager : public BankManager {
public:
    static constexpr int32_t kRecordCount = 5;
    static constexpr uint32_t kRecordLength = 88;

    // The medium is not owned; the medium factory owns both.
    explicit DesCardBankManager(CardMedia* card);
    ~DesCardBankManager() override;

    void deleteBank(const BankingAccount& account) override;
    int32_t getBankCount() override { return kRecordCount; }
    int32_t getUsedBankCount() override { return getBankCount(); }
    int32_t getMaxCustomerIdCount() override { return 0; }
    int32_t getMaxCustomerIdsPerBank() override { return 0; }
    // The length of a customer id.
    int32_t getMediumLimit() override { return 20; }
    BankingAccount readEntry(int32_t position) override;
    void updateBankingAccount(const BankingAccount& oldAccount,
                              BankingAccount& newAccount) override;
    // NoSpaceException 203, without a write, when all five records hold an
    // entry.
    void addBankingAccount(BankingAccount& account) override;

    // The 88 bytes of record `position`; CardCommandException 209.
    ByteArray getBankOnChipcard(int32_t position);
    // The record of an account; ParameterException for a field too long
    // for it, and for a bank code of other than 8 digits, whose missing
    // digits would read back as "20".
    static ByteArray encodeEntry(const BankingAccount& account);

private:
    int32_t findFreeEntry();
    void writeRecord(int32_t position, const ByteArray& record, const char* operation,
                     MessageId refused);

    CardMedia* card_;
};

} // namespace SecurityApi
