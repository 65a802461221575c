#pragma once

#include "Common/Values/BankingAccount.h"
#include "Common/Values/HashValueInfo.h"
#include "Common/Values/KeyInfo.h"

#include <cstdint>
#include <optional>
#include <string>

namespace SecurityApi {

class Media;

// The bank entries of a medium, at positions 1 to getBankCount. Each medium
// kind stores them its own way (readEntry, updateBankingAccount,
// addBankingAccount); this base holds the checks all kinds share.
//
// An entry is valid when it has a bank code and a country code that is not
// all zeros; the user id does not count. A missing or invalid entry makes
// its position fail to read, and searches skip it.
class BankManager {
public:
    // Communication service of findBank that matches every entry.
    static constexpr uint8_t AnyCommunicationService = 255;

    explicit BankManager(Media* medium) : medium_(medium) {}
    BankManager(const BankManager&) = delete;
    BankManager& operator=(const BankManager&) = delete;

    // The entry at a position; an empty user id reads as "{EmptyUser}".
    // BankNotFoundException 8 for an invalid entry.
    virtual BankingAccount getBankingAccount(int32_t position);
    // The same entry, or nothing where getBankingAccount raises
    // BankNotFoundException: for searches and lists, to which an empty
    // position is an ordinary answer.
    std::optional<BankingAccount> findBankingAccount(int32_t position);
    // The SECCOS-only operations: NotSupportedException 218, 515, 516, 517.
    virtual HashValueInfo getHashValueInfo(const BankingAccount& account);
    // ParameterException 332 (old entry) or 323 (new entry) when invalid.
    // The new account takes the old one's bank reference.
    virtual void updateBank(const BankingAccount& oldAccount, BankingAccount& newAccount);
    virtual void updateHashValueInfo(const BankingAccount& account, const HashValueInfo& info);
    // Number and version of the user's signing key (type 0), decryption key
    // (type 3) and digital-signature key (type 6).
    virtual void updateInfoUserKey(const BankingAccount& account, const KeyInfo& signingKey,
                                   const KeyInfo& decryptionKey, const KeyInfo& digitalKey);
    virtual void updateInfoUserKeyToRDH5(const BankingAccount& account);
    // ParameterException 8 for an invalid entry. The account takes the bank
    // reference of the position it was stored at.
    virtual void addBank(BankingAccount& account);
    virtual void deleteBank(const BankingAccount& account) = 0;
    // The highest position.
    virtual int32_t getBankCount() = 0;
    // The entries in use as the medium reports them.
    virtual int32_t getUsedBankCount() = 0;
    // Customer ids the medium can hold in all, and per entry.
    virtual int32_t getMaxCustomerIdCount() = 0;
    virtual int32_t getMaxCustomerIdsPerBank() = 0;
    // A numeric limit of the medium kind.
    virtual int32_t getMediumLimit() = 0;
    virtual ~BankManager();
    // The raw entry at a position, its bank reference set to the position.
    virtual BankingAccount readEntry(int32_t position) = 0;
    // The same, or nothing where readEntry raises BankNotFoundException. A
    // medium that can tell without raising answers here itself.
    virtual std::optional<BankingAccount> findEntry(int32_t position);
    // Replaces the entry at the old account's bank reference; once stored,
    // the new account takes that bank reference.
    virtual void updateBankingAccount(const BankingAccount& oldAccount,
                                      BankingAccount& newAccount) = 0;
    // Stores a new entry at a free position; once stored, the account takes
    // that position as its bank reference.
    virtual void addBankingAccount(BankingAccount& account) = 0;

    // The first valid entry, in position order, of the bank (country code
    // compared without leading zeros, bank code exactly) with this user id
    // (an empty one matches every user) and communication service.
    // BankNotFoundException 19 when none matches.
    BankingAccount findBank(const std::string& countryCode, const std::string& bankCode,
                            const std::string& userId, uint8_t communicationService);
    // The first position whose entry equals the account (the bank reference
    // is not compared); BankNotFoundException 19 when none does.
    uint16_t getBankReference(const BankingAccount& account);
    bool isValidBank(const BankingAccount& account) const;

protected:
    Media* getMedium() const { return medium_; }

private:
    Media* medium_; // not owned: the medium factory owns both
};

} // namespace SecurityApi
