// The bank accounts of the medium security box: selecting, listing,
// searching, adding, deleting and writing the medium's bank entries.

#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/BankManager.h"
#include "Common/Messages/MessageId.h"
#include "Common/Text/StringFunctions.h"
#include "Common/Text/StringTokenizer.h"
#include "Core/Tools.h"
#include "SecurityBox/SecurityBox.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

using SecurityApi::BankNotFoundException;
using SecurityApi::stripLeadingZeros;

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecurityBox"};

// How the medium's bank manager marks an entry without user id.
constexpr const char* kEmptyUser = "{EmptyUser}";

// Country codes may come padded or unpadded, so both sides are stripped before the comparison:
// "0280" and "280" name the same country.
bool sameCountry(const std::string& wanted, const std::string& present)
{
    return stripLeadingZeros(wanted) == stripLeadingZeros(present);
}

// The same bank access: country code, bank code and user id.
bool sameAccess(const SecurityApi::BankingAccount& entry,
                const SecurityApi::BankingAccount& account)
{
    // Exact text comparison, unlike sameCountry: a country code that differs only in leading zeros
    // counts as another access here.
    return entry.getCountryCode() == account.getCountryCode() &&
           entry.getBankCode() == account.getBankCode() && entry.getUserId() == account.getUserId();
}

// The entry as the caller sees it: without the empty-user marker.
SecurityApi::BankingAccount withoutEmptyUserMarker(SecurityApi::BankingAccount account)
{
    // Works on a by-value copy, so the entry it was read from, and with it the selection, keeps
    // the marker.
    if (account.getUserId() == kEmptyUser) {
        account.setUserId("");
    }
    return account;
}

// The codes come back in list order and just as the tokenizer cuts them at the commas; nothing is
// trimmed or checked here.
std::vector<std::string> bankCodesOf(const std::string& list)
{
    std::vector<std::string> codes;
    SecurityApi::StringTokenizer tokens(list, ',');
    while (tokens.hasMoreTokens()) {
        codes.push_back(tokens.nextToken());
    }
    return codes;
}

// A new entry as addBankAccount and writeBankAccount build it.
SecurityApi::BankingAccount newEntry(const std::string& countryCode, const std::string& bankCode,
                                     const std::string& userId,
                                     const std::string& communicationAddress,
                                     const std::string& custSysId)
{
    // The record number is not set here. Whether the entry has one after it was stored is what
    // selectAdded tests.
    SecurityApi::BankingAccount account;
    account.setCountryCode(countryCode);
    account.setBankCode(bankCode);
    account.setUserId(userId);
    // Neither caller is given a bank name, so the bank code stands in for it.
    account.setBankName(bankCode);
    account.setCommunicationService(2);
    account.setCommunicationAddress(communicationAddress);
    account.setCustSysId(custSysId);
    return account;
}

} // namespace

// Reads bankAccount_, so it must be called after the selection was assigned. The line then shows
// the entry the medium delivered, not the search values of the caller.
void SecurityBox::traceSelectedBankAccount()
{
    trace("Selected bank account: (CountryCode=" + bankAccount_.getCountryCode() + ", BankCode=" +
          bankAccount_.getBankCode() + ", UserId=" + bankAccount_.getUserId() + ")");
}

void SecurityBox::selectBankAccount(const std::string& countryCode, const std::string& bankCode,
                                    const std::string& userId)
{
    MediaFactory& factory = mediaFactory();
    // Without accounts on the medium there is nothing to find, and this is no error: the old
    // selection is cleared so that it cannot outlive the request, and the wanted texts are
    // recorded in its place.
    if (!isBankAccountSupported()) {
        trace("Skip selecting bank account on medium (CountryCode=" + countryCode +
              ", BankCode=" + bankCode + ", UserId=" + userId + ")");
        bankAccount_ = BankingAccount();
        recordBankAccess(countryCode, bankCode, userId);
        return;
    }
    trace("Selecting bank account (CountryCode=" + countryCode + ", BankCode=" + bankCode +
          ", UserId=" + userId + ")...");
    // The assignment happens only when findBank returns. If it throws, the earlier selection stays
    // in force.
    bankAccount_ = factory.getBankManager()->findBank(
        countryCode, bankCode, userId, SecurityApi::BankManager::AnyCommunicationService);
    traceSelectedBankAccount();
}

void SecurityBox::selectBankAccount(int32_t position)
{
    MediaFactory& factory = mediaFactory();
    trace("Selecting bank account: " + std::to_string(position));
    // Callers count positions from 0, the medium counts its records from 1: position 0 is record
    // 1.
    bankAccount_ = factory.getBankManager()->getBankingAccount(position + 1);
    traceSelectedBankAccount();
}

// Hands out a copy without starting the medium. The user id can still be the empty-user marker, as
// it is right after addBankAccount.
SecurityBox::BankingAccount SecurityBox::getBankAccount()
{
    return bankAccount_;
}

// Takes the first match in record order, so with several fitting entries the lowest record wins.
// The user id is compared as the medium delivers it, without replacing the empty-user marker; an
// empty userId accepts every user.
void SecurityBox::selectBankAccountByBankCodePattern(const std::string& countryCode,
                                                     const std::string& bankCodePattern,
                                                     const std::string& userId)
{
    MediaFactory& factory = mediaFactory();
    trace("Selecting bank account with bank code pattern (CountryCode=" + countryCode +
          ", BankCodePattern=" + bankCodePattern + ", UserId=" + userId + ")...");
    SecurityApi::BankManager& banks = *factory.getBankManager();
    const int32_t count = banks.getBankCount();
    if (isBankAccountSupported()) {
        for (int32_t record = 1; record <= count; ++record) {
            const std::optional<BankingAccount> found = banks.findBankingAccount(record);
            // A record that yields no entry is a gap, not the end of the list, so the search goes
            // on behind it.
            if (!found.has_value()) {
                continue;
            }
            const BankingAccount& entry = *found;
            if (sameCountry(countryCode, entry.getCountryCode()) &&
                Tools::wildcardMatch(bankCodePattern, entry.getBankCode()) &&
                (userId.empty() || userId == entry.getUserId())) {
                bankAccount_ = entry;
                traceSelectedBankAccount();
                return;
            }
        }
    }
    // Reached when no entry fits and also when the box supports no bank accounts; unlike the
    // selection by bank code, no texts are recorded then. The previous selection is unchanged.
    SecurityApi::raise<BankNotFoundException>(kSource, "Bank not found on medium");
}

void SecurityBox::selectAdded(const BankingAccount& account)
{
    // Later operations name the entry's keys by the record number the
    // medium gave it when it stored the entry.
    bankAccount_ = account;
    // With a record number from the medium the selection is complete, and the search below is
    // spared.
    if (account.hasBankReference()) {
        return;
    }
    // A medium that hands out no record number: the entry is found again by
    // country code, bank code and user id (the medium may keep no other
    // texts, and reads an empty user id back as the marker). Media append a
    // new entry, so it is the last one with that identification.
    BankingAccount stored = account;
    // The marker goes into the copy used for comparing only; the selection keeps the empty user
    // id.
    if (stored.getUserId().empty()) {
        stored.setUserId(kEmptyUser);
    }
    SecurityApi::BankManager& banks = *mediaFactory().getBankManager();
    // Searching backwards finds the newest of several equal entries: if records 1 and 3 carry the
    // same access and 3 was just appended, the loop stops at 3.
    for (int32_t record = banks.getBankCount(); record >= 1; --record) {
        if (const std::optional<BankingAccount> entry = banks.findBankingAccount(record);
            entry.has_value() && sameAccess(*entry, stored)) {
            // Only the record number is taken over. The other fields stay as they were written,
            // since the medium may not give all of them back.
            bankAccount_.setBankReference(static_cast<int16_t>(record));
            return;
        }
    }
    // Not found at all: it stays selected without its record number.
}

void SecurityBox::addBankAccount(const std::string& countryCode, const std::string& bankCode,
                                 const std::string& communicationAddress)
{
    // Called for its effect alone: it starts the medium if none is held, so that the trace line
    // follows the start.
    mediaFactory();
    trace("Adding bank account(CountryCode=" + countryCode + ", bankCode=" + bankCode + ")...");
    BankingAccount added = newEntry(countryCode, bankCode, kEmptyUser, communicationAddress, "");
    // If storing fails by an exception, selectAdded is not reached and the old selection remains.
    mediaFactory().getBankManager()->addBank(added);
    selectAdded(added);
}

// Returns the entries that pass at least one of three tests: bank code with user and country,
// pattern, or list. The last two look at the bank code alone: with userId "U1" and bankCodeList
// "10010010,20020020", an entry 20020020 of user "U2" is still returned.
std::vector<SecurityBox::BankingAccount>
SecurityBox::getBankAccounts(const std::string& countryCode, const std::string& bankCode,
                             const std::string& userId, const std::string& bankCodeList,
                             const std::string& bankCodePattern)
{
    mediaFactory();
    trace("Searching for matching bank accounts: (CountryCode=" + countryCode +
          ", Bankcode=" + bankCode + ", UserId=" + userId + ")...");
    const std::vector<std::string> listed = bankCodesOf(bankCodeList);
    std::vector<BankingAccount> matches;
    for (const BankingAccount& candidate : getBankAccounts()) {
        // The marker is removed before the tests, so the user id is compared, traced and returned
        // in the form callers know.
        const BankingAccount c = withoutEmptyUserMarker(candidate);
        const std::string code = c.getBankCode();
        const bool allCodesEmpty =
            bankCode.empty() && code.empty() && bankCodePattern.empty() && listed.empty();
        // An empty userId accepts every user, but an empty bankCode is no wildcard: an entry that
        // has a bank code then passes only by pattern or list.
        const bool byBank = (userId.empty() || userId == c.getUserId()) &&
                            sameCountry(countryCode, c.getCountryCode()) &&
                            ((!bankCode.empty() && bankCode == code) || allCodesEmpty);
        const bool byPattern =
            !bankCodePattern.empty() && Tools::wildcardMatch(bankCodePattern, code);
        const bool byList = std::find(listed.begin(), listed.end(), code) != listed.end();
        if (!byBank && !byPattern && !byList) {
            continue;
        }
        trace("Bank account found: CountryCode=" + c.getCountryCode() + ", Bankcode=" + code +
              ", UserId=" + c.getUserId() + ", Reference=" + std::to_string(c.getBankReference()));
        matches.push_back(c);
    }
    trace("Matching accounts: " + std::to_string(matches.size()));
    return matches;
}

// The index in the result is not the position other methods expect. If record 2 of three is empty,
// record 3 sits at index 1; its record number tells where it really is.
std::vector<SecurityBox::BankingAccount> SecurityBox::getBankAccounts()
{
    MediaFactory& factory = mediaFactory();
    trace("Getting list of all non-empty bank accounts");
    SecurityApi::BankManager& banks = *factory.getBankManager();
    std::vector<BankingAccount> accounts;
    const int32_t count = banks.getBankCount();
    for (int32_t record = 1; record <= count; ++record) {
        std::optional<BankingAccount> entry = banks.findBankingAccount(record);
        if (entry.has_value() && !entry->getBankCode().empty() &&
            !entry->getCountryCode().empty()) {
            accounts.push_back(std::move(*entry));
        }
    }
    return accounts;
}

std::vector<SecurityBox::BankingAccount> SecurityBox::getAllBankAccounts()
{
    MediaFactory& factory = mediaFactory();
    trace("Getting list of all bank accounts");
    SecurityApi::BankManager& banks = *factory.getBankManager();
    std::vector<BankingAccount> accounts;
    const int32_t count = banks.getBankCount();
    for (int32_t record = 1; record <= count; ++record) {
        const std::optional<BankingAccount> entry = banks.findBankingAccount(record);
        // The placeholder keeps index and record in step: index i is record i + 1, so the index
        // can serve as position for selecting, deleting and writing.
        accounts.push_back(entry.has_value() ? withoutEmptyUserMarker(*entry) : BankingAccount());
    }
    return accounts;
}

void SecurityBox::deleteBankAccount(int32_t position)
{
    MediaFactory& factory = mediaFactory();
    trace("Deleting bank account " + std::to_string(position + 1) + "...");
    SecurityApi::BankManager& banks = *factory.getBankManager();
    const std::optional<BankingAccount> entry = banks.findBankingAccount(position + 1);
    if (!entry.has_value()) {
        return;
    }
    // The selected entry as the medium holds it now, to find it again if
    // the deletion moves it to another record.
    std::optional<BankingAccount> selected;
    // Only a selection behind the deleted record can move. It has to be read before the deletion,
    // because afterwards its record may hold another entry.
    if (bankAccount_.hasBankReference() &&
        bankAccount_.getBankReference() > entry->getBankReference()) {
        selected = banks.findBankingAccount(bankAccount_.getBankReference());
    }
    try {
        banks.deleteBank(*entry);
    } catch (const BankNotFoundException&) {
        // The entry was already gone, so nothing moved and the selection stays. Other exceptions
        // reach the caller.
        return;
    }
    // A selection that names a deleted entry would later act on whatever
    // entry takes its record.
    if (bankAccount_ == *entry) {
        bankAccount_ = BankingAccount();
        return;
    }
    if (selected.has_value()) {
        followSelected(banks, *selected);
    }
}

void SecurityBox::followSelected(SecurityApi::BankManager& banks, const BankingAccount& selected)
{
    // Media that close the gap of a deleted entry move the entries behind
    // it up by one record.
    const int16_t record = bankAccount_.getBankReference();
    // The old record is tried first, for media that leave a gap. With record 4 selected and record
    // 2 deleted, the candidates are 4, then 3. The cast is needed because record - 1 is an int and
    // the braced list must have one type. If neither fits, the selection keeps its number.
    for (const int16_t candidate : {record, static_cast<int16_t>(record - 1)}) {
        const std::optional<BankingAccount> entry = banks.findBankingAccount(candidate);
        if (entry.has_value() && *entry == selected) {
            bankAccount_.setBankReference(candidate);
            return;
        }
    }
}

void SecurityBox::writeBankAccount(int32_t position, const std::string& countryCode,
                                   const std::string& bankCode, const std::string& userId,
                                   const std::string& communicationAddress,
                                   const std::string& custSysId,
                                   const ByteArray& bankSignKeyModulus,
                                   const ByteArray& bankSignKeyExponent, int32_t bankSignKeyNumber,
                                   int32_t bankSignKeyVersion, const ByteArray& bankCiphKeyModulus,
                                   const ByteArray& bankCiphKeyExponent, int32_t bankCiphKeyNumber,
                                   int32_t bankCiphKeyVersion, const std::string& bankSignKeyName,
                                   const std::string& bankCiphKeyName)
{
    MediaFactory& factory = mediaFactory();
    trace("Writing bank account (CountryCode=" + countryCode + ", bankCode=" + bankCode +
          ") to card record " + std::to_string(position + 1) + "...");
    SecurityApi::BankManager& banks = *factory.getBankManager();
    BankingAccount written =
        newEntry(countryCode, bankCode, userId, communicationAddress, custSysId);
    // The new entry is checked before the old one changes, and takes its
    // record in one write: a refused entry leaves the medium and the
    // selection as they were.
    if (!banks.isValidBank(written)) {
        SecurityApi::raise<SecurityApi::ParameterException>(
            kSource, SecurityApi::MessageId::BankInvalidCodesNotSet);
    }
    // An existing record is replaced in place. Otherwise the medium chooses where the added entry
    // goes, which need not be the requested position.
    if (const std::optional<BankingAccount> old = banks.findBankingAccount(position + 1)) {
        banks.updateBank(*old, written);
        bankAccount_ = written;
    } else {
        banks.addBank(written);
        selectAdded(written);
    }
    // The key setters work on the selected account, so the entry must be stored and selected
    // before this call. An exception from here on leaves the entry stored and selected.
    setBankSignKey(bankSignKeyModulus, bankSignKeyExponent, bankSignKeyNumber, bankSignKeyVersion,
                   bankSignKeyName);
    // A cipher key counts as given only with both modulus and exponent. The same answer governs
    // the activation below, so that a cipher key this call did not write is not marked as
    // validated.
    const bool cipherKeyGiven = !bankCiphKeyModulus.empty() && !bankCiphKeyExponent.empty();
    if (cipherKeyGiven) {
        setBankCiphKey(bankCiphKeyModulus, bankCiphKeyExponent, bankCiphKeyNumber,
                       bankCiphKeyVersion, bankCiphKeyName);
    }
    activateBankSignKey();
    if (cipherKeyGiven) {
        activateBankCiphKey();
    }
}

} // namespace ZeroradaRudazazUdozar
