/*
 * Maps bank entries to notepad records on the card and back. Only the two record counts are kept
 * in memory; readEntry, the updates and the hash value calls read the card each time. A change to
 * an existing entry reads its record, alters a copy and writes the whole record back, so fields
 * that are not touched survive. The bank reference ties the calls together: readEntry and
 * addBankingAccount set it, and the update, delete and hash methods use it as the record number.
 */
#include "SeccosCard/SeccosBankManager.h"

#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/NoSpaceException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosCardDF_NOTEPAD_EF_NP.h"
#include "platform/TextConversion.h"

#include <string>
#include <string_view>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosBankManager"};
constexpr unsigned char kUserKeysNotActive = 0x01;

// The system's text as the card stores it, and back. A character that
// Windows-1252 cannot hold is refused rather than stored as '?'.
ByteArray cardText(const std::string& text)
{
    // The round trip finds the loss: "ü" comes back as it went in, while a Greek omega comes back
    // as something else and fails the comparison.
    const std::string ansi = Platform::utf8ToAnsi(text);
    if (Platform::ansiToUtf8(ansi) != text) {
        raise<ParameterException>(
            kSource, "The bank data holds a character that the card cannot store: " + text);
    }
    return ByteArray(ansi);
}

std::string systemText(const ByteArray& bytes)
{
    return Platform::ansiToUtf8(bytes.toStdString());
}

// Keeps only the low eight bits, so 257 would become 1. Positions have to be record numbers that
// fit a byte, as the 1 to 20 of countEntries do.
unsigned char recordNumberOf(int32_t position)
{
    return static_cast<unsigned char>(position);
}

} // namespace

// The card is borrowed: this class does not delete it, so the card must outlive the manager.
SeccosBankManager::SeccosBankManager(SeccosCard* card) : BankManager(card), card_(card) {}

SeccosBankManager::~SeccosBankManager() = default;

SeccosCardEF_NP_Record SeccosBankManager::readRecord(int32_t recordNumber)
{
    return SeccosCardDF_NOTEPAD_EF_NP(card_).readRecord(recordNumberOf(recordNumber));
}

void SeccosBankManager::writeRecord(int32_t recordNumber, const SeccosCardEF_NP_Record& record)
{
    SeccosCardDF_NOTEPAD_EF_NP(card_).writeRecord(recordNumberOf(recordNumber), record);
}

void SeccosBankManager::countEntries()
{
    if (counted_) {
        return;
    }
    // An exception other than CardCommandException leaves counted_ false with the counts half
    // done; the next call must therefore start from zero again.
    entryCount_ = 0;
    usableCount_ = 0;
    for (int32_t n = 1; n <= kMaxRecords; ++n) {
        SeccosCardEF_NP_Record record;
        try {
            record = readRecord(n);
        } catch (const CardCommandException&) {
            // The first record the card does not have ends the count.
            break;
        }
        ++entryCount_;
        // Records that are neither valid nor free count as entries but not as usable. With five
        // records, three valid, one free and one neither, the result is 5 entries and 4 usable,
        // and the failing read of record 6 ends the loop.
        if (record.isValid() || record.isFree()) {
            ++usableCount_;
        }
    }
    counted_ = true;
}

int32_t SeccosBankManager::getBankCount()
{
    countEntries();
    return entryCount_;
}

int32_t SeccosBankManager::getUsedBankCount()
{
    countEntries();
    return usableCount_;
}

int32_t SeccosBankManager::getMaxCustomerIdCount()
{
    return getMaxCustomerIdsPerBank() * getBankCount();
}

BankingAccount SeccosBankManager::readEntry(int32_t position)
{
    const SeccosCardEF_NP_Record record = readRecord(position);
    BankingAccount account;
    account.setBankReference(static_cast<int16_t>(position));
    // A free or invalid record is reported as a missing bank. A record that cannot be read at all
    // leaves earlier, with the exception of readRecord.
    if (!record.isValid() || record.isFree()) {
        raise<BankNotFoundException>(kSource, MessageId::BankNotFoundMedium);
    }
    account.setCountryCode(systemText(record.getCountryCode()));
    account.setBankCode(systemText(record.getBankCode()));
    account.setBankName(systemText(record.getBankName()));
    account.setUserId(systemText(record.getUserId()));
    // The customer system id and the address add-on are not taken from the record. Both get fixed
    // values here, and fillRecord does not write them back.
    account.setCustSysId("0");
    account.setCommunicationService(record.getCommunicationService());
    account.setCommunicationAddress(systemText(record.getCommunicationAddress()));
    account.setCommunicationAddressAddOn("");
    // An empty field adds nothing, so the account reports no customer id instead of one empty id.
    if (!record.getCustomerId().empty()) {
        account.addCustomerId(systemText(record.getCustomerId()));
    }
    return account;
}

// Works on a copy and sends nothing to the card. Since cardText may throw on any of the texts,
// callers write only after this returns, and a refused character leaves the stored record as it
// was.
SeccosCardEF_NP_Record SeccosBankManager::fillRecord(const SeccosCardEF_NP_Record& record,
                                                     const BankingAccount& account)
{
    SeccosCardEF_NP_Record filled = record;
    filled.setCountryCode(cardText(account.getCountryCode()));
    filled.setBankCode(cardText(account.getBankCode()));
    filled.setBankName(cardText(account.getBankName()));
    filled.setUserId(cardText(account.getUserId()));
    filled.setCommunicationService(account.getCommunicationService());
    filled.setCommunicationAddress(cardText(account.getCommunicationAddress()));
    // Only the first customer id has a place in the record. An account without one leaves the id
    // that the given record already holds.
    if (account.getCustomerIdCount() > 0) {
        filled.setCustomerId(cardText(account.getCustomerId(0)));
    }
    return filled;
}

SeccosCardEF_NP_Record SeccosBankManager::newRecord() const
{
    SeccosCardEF_NP_Record record;
    int32_t keyNumber = -1;
    // The type is settled by SeccosCard::checkCard, which has to run first; until then the card
    // reports 3. Type 12, for example, gives key number 7 and record version "002", type 8 gives
    // key number 5 and "001". Any other type gets a default record without version or keys.
    switch (card_->getMediaType()) {
    case 12:
    case 18:
        keyNumber = 7;
        break;
    case 13:
    case 19:
        keyNumber = 9;
        break;
    case 3:
        keyNumber = 3;
        break;
    case 8:
        keyNumber = 5;
        break;
    default:
        return record;
    }
    record.setVersion(ByteArray(std::string_view(keyNumber >= 7 ? "002" : "001")));
    // KeyInfo takes the key version first, then the key number.
    const KeyInfo key(1, keyNumber);
    record.setInfoUserKey(key, key, key);
    return record;
}

void SeccosBankManager::addBankingAccount(BankingAccount& account)
{
    // Record numbers start at 1, so 0 can mean that no free record was found.
    int32_t free = 0;
    for (int32_t n = 1; n <= getBankCount(); ++n) {
        if (readRecord(n).isFree()) {
            free = n;
            break;
        }
    }
    if (free == 0) {
        raise<NoSpaceException>(kSource, MessageId::NoMoreFreeBankEntries);
    }
    SeccosCardEF_NP_Record record = fillRecord(newRecord(), account);
    record.setKeyStateContainer(KeyStateContainer(kUserKeysNotActive));
    writeRecord(free, record);
    // Set only after the write has succeeded; a failed write leaves the caller's reference
    // unchanged.
    account.setBankReference(static_cast<int16_t>(free));
}

void SeccosBankManager::updateBankingAccount(const BankingAccount& oldAccount,
                                             BankingAccount& newAccount)
{
    // The old account alone decides which record is rewritten. A reference already in newAccount
    // is ignored and then replaced by this one.
    const int32_t n = oldAccount.getBankReference();
    writeRecord(n, fillRecord(readRecord(n), newAccount));
    newAccount.setBankReference(static_cast<int16_t>(n));
}

// Goes by the bank reference alone: the entry is not read first, and the other fields of the
// account play no part.
void SeccosBankManager::deleteBank(const BankingAccount& account)
{
    SeccosCardDF_NOTEPAD_EF_NP(card_).clearRecord(recordNumberOf(account.getBankReference()));
}

HashValueInfo SeccosBankManager::getHashValueInfo(const BankingAccount& account)
{
    const SeccosCardHashValueInfo stored =
        readRecord(account.getBankReference()).getHashValueInfo();
    const int32_t kind = stored.getKindOfHashing();
    return HashValueInfo(stored.getHashvalue(), stored.getKeyNumber(), stored.getKeyVersion(),
                         kind);
}

void SeccosBankManager::updateHashValueInfo(const BankingAccount& account,
                                            const HashValueInfo& info)
{
    const int32_t n = account.getBankReference();
    SeccosCardEF_NP_Record record = readRecord(n);
    const int32_t kind = info.getKindOfHashing();
    // The argument order differs from HashValueInfo, which takes the hash value first. The version
    // comes from the record just read, because the account and the info do not carry it.
    record.setHashValueInfo(SeccosCardHashValueInfo(
        record.getVersion(), info.getKeyNumber(), info.getKeyVersion(), info.getHashvalue(), kind));
    writeRecord(n, record);
}

void SeccosBankManager::updateInfoUserKey(const BankingAccount& account, const KeyInfo& signingKey,
                                          const KeyInfo& decryptionKey, const KeyInfo& digitalKey)
{
    const int32_t n = account.getBankReference();
    SeccosCardEF_NP_Record record = readRecord(n);
    record.setInfoUserKey(signingKey, decryptionKey, digitalKey);
    // Cleared in the same write as the new keys, so the card is never given new keys beside the
    // old hash value.
    record.setHashValueInfo(SeccosCardHashValueInfo());
    writeRecord(n, record);
}

void SeccosBankManager::updateInfoUserKeyToRDH5(const BankingAccount& account)
{
    const int32_t n = account.getBankReference();
    SeccosCardEF_NP_Record record = readRecord(n);
    const KeyInfo rdh5(1, 5);
    record.setInfoUserKey(rdh5, rdh5, rdh5);
    writeRecord(n, record);
}

} // namespace SecurityApi
