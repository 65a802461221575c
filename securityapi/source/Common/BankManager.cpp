/*
 * Checks and searches banking accounts around the steps that read and store them: readEntry,
 * addBankingAccount and updateBankingAccount. Both searches go through getBankingAccount position
 * by position, so they see the same user id substitution and validity check as a direct read.
 * Accounts reach the storing steps only after passing isValidBank. The hash value and user key
 * methods refuse with NotSupportedException.
 */
#include "Common/BankManager.h"

#include "Common/BankNotFoundException.h"
#include "Common/Messages.h"
#include "Common/NotSupportedException.h"
#include "Common/ParameterException.h"
#include "Common/SecurityApiConstants.h"
#include "Common/StringFunctions.h"

namespace SecurityApi {

namespace {

const char* const kSource = "../securityapi/source/Common/BankManager";

// Takes the line as a parameter because __LINE__ in here would name this helper and not the method
// that refuses. Being [[noreturn]], it also lets getHashValueInfo end without a return statement.
[[noreturn]] void seccosOnly(int32_t id, int32_t line) {
    throw NotSupportedException(formatMessage(id), line, kSource);
}

} // namespace

BankManager::~BankManager() = default;

BankingAccount BankManager::getBankingAccount(int32_t position) {
    BankingAccount account = readEntry(position);
    // Changes only the account that is returned; nothing is written back here.
    if (account.getUserId().empty()) {
        account.setUserId(std::string(Constants::EmptyUserId));
    }
    if (!isValidBank(account)) {
        throw BankNotFoundException(formatMessage(8), __LINE__, kSource);
    }
    return account;
}

HashValueInfo BankManager::getHashValueInfo(const BankingAccount&) {
    seccosOnly(218, __LINE__);
}

void BankManager::updateBank(const BankingAccount& oldAccount, const BankingAccount& newAccount) {
    // Both accounts are checked before the update starts. Message 332 stands for a bad old
    // account, 323 for a bad new one.
    if (!isValidBank(oldAccount)) {
        throw ParameterException(formatMessage(332), __LINE__, kSource);
    }
    if (!isValidBank(newAccount)) {
        throw ParameterException(formatMessage(323), __LINE__, kSource);
    }
    updateBankingAccount(oldAccount, newAccount);
}

void BankManager::updateHashValueInfo(const BankingAccount&, const HashValueInfo&) {
    seccosOnly(515, __LINE__);
}

void BankManager::updateInfoUserKey(const BankingAccount&, const KeyInfo&, const KeyInfo&,
                                    const KeyInfo&) {
    seccosOnly(516, __LINE__);
}

void BankManager::updateInfoUserKeyToRDH5(const BankingAccount&) {
    seccosOnly(517, __LINE__);
}

void BankManager::addBank(const BankingAccount& account) {
    if (!isValidBank(account)) {
        throw ParameterException(formatMessage(8), __LINE__, kSource);
    }
    addBankingAccount(account);
}

// Returns the first match in position order, counting from 1. An empty user id matches every
// entry, and so does AnyCommunicationService for the service.
BankingAccount BankManager::findBank(const std::string& countryCode, const std::string& bankCode,
                                     const std::string& userId, uint8_t communicationService) {
    const std::string wantedCountry = stripLeadingZeros(countryCode);
    const int32_t count = getBankCount();
    for (int32_t position = 1; position <= count; ++position) {
        BankingAccount entry;
        try {
            entry = getBankingAccount(position);
        } catch (const BankNotFoundException&) {
            // An entry that cannot be used is passed over, so that the ones after it can still be
            // found.
            continue;
        }
        if (communicationService != AnyCommunicationService &&
            entry.getCommunicationService() != communicationService) {
            continue;
        }
        if (!userId.empty() && entry.getUserId() != userId) {
            continue;
        }
        // Accounts store the country code padded to three digits, so both sides are stripped: 49
        // finds 049. The bank code must match exactly.
        if (stripLeadingZeros(entry.getCountryCode()) != wantedCountry ||
            entry.getBankCode() != bankCode) {
            continue;
        }
        return entry;
    }
    throw BankNotFoundException(formatMessage(19), __LINE__, kSource);
}

// The reference is the position, counted from 1, of the first entry that
// BankingAccount::operator== finds equal.
uint16_t BankManager::getBankReference(const BankingAccount& account) {
    const int32_t count = getBankCount();
    for (int32_t position = 1; position <= count; ++position) {
        try {
            if (getBankingAccount(position) == account) {
                return static_cast<uint16_t>(position);
            }
        } catch (const BankNotFoundException&) {
        }
    }
    throw BankNotFoundException(formatMessage(19), __LINE__, kSource);
}

bool BankManager::isValidBank(const BankingAccount& account) const {
    return account.isComplete();
}

} // namespace SecurityApi
