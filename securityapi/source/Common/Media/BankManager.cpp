/*
 * Reads, searches and changes the bank entries of a medium through storage calls that each medium
 * kind supplies. A single read raises for an unusable entry, while the searches walk the positions
 * through findBankingAccount, which turns that case into no value. Additions and updates pass a
 * validity check before they reach the storage call. The SECCOS-only operations raise
 * NotSupportedException here.
 */
#include "Common/Media/BankManager.h"

#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Text/StringFunctions.h"
#include "Common/Values/SecurityApiConstants.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/BankManager"};

// The default argument is evaluated at each call, so the error carries the line of the calling
// method.
[[noreturn]] void seccosOnly(MessageId id,
                             SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    raise<NotSupportedException>({kSource, where}, id);
}

// How an entry without user id is handed out.
void markEmptyUser(BankingAccount& account)
{
    if (account.getUserId().empty()) {
        account.setUserId(std::string(Constants::EmptyUserId));
    }
}

} // namespace

BankManager::~BankManager() = default;

BankingAccount BankManager::getBankingAccount(int32_t position)
{
    BankingAccount account = readEntry(position);
    markEmptyUser(account);
    // Checked even though readEntry succeeded, since a stored entry can still lack usable bank
    // codes.
    if (!isValidBank(account)) {
        raise<BankNotFoundException>(kSource, MessageId::BankInvalidCodesNotSet);
    }
    return account;
}

std::optional<BankingAccount> BankManager::findBankingAccount(int32_t position)
{
    std::optional<BankingAccount> account = findEntry(position);
    if (!account.has_value()) {
        return std::nullopt;
    }
    markEmptyUser(*account);
    if (!isValidBank(*account)) {
        return std::nullopt;
    }
    return account;
}

std::optional<BankingAccount> BankManager::findEntry(int32_t position)
{
    try {
        return readEntry(position);
    } catch (const BankNotFoundException&) {
        // Only the not-found case becomes no value; a failure of another kind still reaches the
        // caller.
        return std::nullopt;
    }
}

HashValueInfo BankManager::getHashValueInfo(const BankingAccount&)
{
    seccosOnly(MessageId::GetHashValueInfoSupportedSeccosChipcardsOnly);
}

void BankManager::updateBank(const BankingAccount& oldAccount, BankingAccount& newAccount)
{
    // The old entry is tested first, so its error wins when both are invalid. Both tests precede
    // the storage call, so a refused update stores nothing.
    if (!isValidBank(oldAccount)) {
        raise<ParameterException>(kSource, MessageId::OldBankEntryInvalidBecauseBankCode);
    }
    if (!isValidBank(newAccount)) {
        raise<ParameterException>(kSource, MessageId::NewBankEntryInvalidBecauseBankCode);
    }
    updateBankingAccount(oldAccount, newAccount);
}

void BankManager::updateHashValueInfo(const BankingAccount&, const HashValueInfo&)
{
    seccosOnly(MessageId::UpdateHashValueInfoSupportedSeccosChipcardsOnly);
}

void BankManager::updateInfoUserKey(const BankingAccount&, const KeyInfo&, const KeyInfo&,
                                    const KeyInfo&)
{
    seccosOnly(MessageId::UpdateInfoUserKeySupportedSeccosChipcardsOnly);
}

void BankManager::updateInfoUserKeyToRDH5(const BankingAccount&)
{
    seccosOnly(MessageId::UpdateInfoUserKeyToRDH5SupportedSeccosChipcardsOnly);
}

void BankManager::addBank(BankingAccount& account)
{
    if (!isValidBank(account)) {
        raise<ParameterException>(kSource, MessageId::BankInvalidCodesNotSet);
    }
    addBankingAccount(account);
}

BankingAccount BankManager::findBank(const std::string& countryCode, const std::string& bankCode,
                                     const std::string& userId, uint8_t communicationService)
{
    const std::string wantedCountry = stripLeadingZeros(countryCode);
    const int32_t count = getBankCount();
    // Positions start at 1 and the count is itself a position, hence the <=: a count of 3 reads 1,
    // 2 and 3.
    for (int32_t position = 1; position <= count; ++position) {
        const std::optional<BankingAccount> found = findBankingAccount(position);
        if (!found.has_value()) {
            continue;
        }
        const BankingAccount& entry = *found;
        if (communicationService != AnyCommunicationService &&
            entry.getCommunicationService() != communicationService) {
            continue;
        }
        // Entries stored without a user id arrive here already carrying the EmptyUserId marker, so
        // passing that marker finds just those.
        if (!userId.empty() && entry.getUserId() != userId) {
            continue;
        }
        // Country codes 0280 and 280 both become 280 and match, while leading zeros in a bank code
        // do count.
        if (stripLeadingZeros(entry.getCountryCode()) != wantedCountry ||
            entry.getBankCode() != bankCode) {
            continue;
        }
        return entry;
    }
    raise<BankNotFoundException>(kSource, MessageId::BankNotFoundMedium);
}

uint16_t BankManager::getBankReference(const BankingAccount& account)
{
    const int32_t count = getBankCount();
    for (int32_t position = 1; position <= count; ++position) {
        const std::optional<BankingAccount> entry = findBankingAccount(position);
        // Empty and invalid positions are passed over but still counted: if position 1 is empty
        // and position 2 matches, the result is 2.
        if (entry.has_value() && *entry == account) {
            return static_cast<uint16_t>(position);
        }
    }
    raise<BankNotFoundException>(kSource, MessageId::BankNotFoundMedium);
}

bool BankManager::isValidBank(const BankingAccount& account) const
{
    return account.isComplete();
}

} // namespace SecurityApi
