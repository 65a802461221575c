#pragma once

#include "BdbCard/BdbCardDF_BANKING_EF_BNK.h"
#include "Common/Media/BankManager.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

class BdbCard;

// The bank accesses of a BDB card: one per bank slot, its record in EF_BNK,
// its customer ids in EF_KD_ID and the key-log descriptors of its four
// keys. The slot number is the account's bank reference. The bank name is
// not kept on the card and reads as empty.
class BdbCardBankManager : public BankManager {
public:
    static constexpr uint32_t kCustomerIdLength = 30;

    // `generateKeys`: a bank access added gets its user key pairs made on
    // the chip. The medium is not owned; the medium factory owns both.
    BdbCardBankManager(BdbCard* card, bool generateKeys);
    ~BdbCardBankManager() override;

    // Resets the slot's record to FF bytes, deletes its customer ids and
    // resets its key descriptors to status 08.
    void deleteBank(const BankingAccount& account) override;
    int32_t getBankCount() override;
    int32_t getUsedBankCount() override;
    int32_t getMaxCustomerIdCount() override;
    int32_t getMaxCustomerIdsPerBank() override;
    // The width of a customer id.
    int32_t getMediumLimit() override { return kCustomerIdLength; }
    // Numbers and versions below 1000 into the user keys' descriptors.
    void updateInfoUserKey(const BankingAccount& account, const KeyInfo& signingKey,
                           const KeyInfo& decryptionKey, const KeyInfo& digitalKey) override;

    // BankNotFoundException 19 for an empty slot.
    BankingAccount readEntry(int32_t position) override;
    // NoSpaceException 133 when the pool of customer ids, the slot's own
    // counted as free, cannot take the new ones: then nothing changes.
    void updateBankingAccount(const BankingAccount& oldAccount,
                              BankingAccount& newAccount) override;
    // NoSpaceException 203 without an empty slot, 133 without room for the
    // customer ids.
    void addBankingAccount(BankingAccount& account) override;

    // The lowest empty slot among those whose keys the key log names (1 to
    // 5); NoSpaceException 203 when there is none.
    int32_t findFreeBankReference();
    // Every field and customer id is checked before anything is written or
    // kept: 387, 133, 531.
    void writeEntry(uint16_t bankReference, const BankingAccount& account);
    void resetKeyDescriptors(const BankingAccount& account);
    // ParameterException 270 for a name over 30 bytes.
    void setBankKeyName(const BankingAccount& account, const ByteArray& name);
    static void checkBankKeyName(const ByteArray& name);

private:
    // The record's fields fitted, after the slot, the room for the customer
    // ids and their length are checked; nothing is written.
    BdbCardDF_BANKING_EF_BNK::Entry
    checkEntry(uint16_t bankReference, const BankingAccount& account, int32_t freeCustomerIds);

    BdbCard* card_;
    bool generateKeys_;
};

} // namespace SecurityApi
