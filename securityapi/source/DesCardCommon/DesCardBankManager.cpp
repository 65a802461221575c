/*
 * Keeps bank accesses in fixed-length records on a DES card and converts between such a record and
 * a BankingAccount. Reading fetches a record, rejects an empty or short one and cuts the fields
 * out by offset. Writing first encodes the whole account, then picks the record number and sends
 * one update command. The account's bank reference is set only after the card has accepted the
 * write, so a failed call leaves it as it was.
 */
#include "DesCardCommon/DesCardBankManager.h"

#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/CardMedia.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/NoSpaceException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Text/StringFunctions.h"

#include <cstring>
#include <string>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DesCardCommon/DesCardBankManager"};
constexpr unsigned char kBankFile = 0x1A;
constexpr unsigned char kBlank = 0x20;

// A slice of the record, in bytes from its start.
struct Field {
    uint32_t offset;
    uint32_t width;
};
// The fields adjoin without gaps: each offset is the previous offset plus its width, and the last
// ends at 58 + 30 = 88, the record length. Changing one width moves all that follow and breaks
// records already on cards.
constexpr Field kBankName{0, 20};
constexpr Field kBankCode{20, 4};
constexpr uint32_t kServiceOffset = 24;
constexpr Field kAddress{25, 28};
constexpr Field kAddOn{53, 2};
constexpr Field kCountryCode{55, 3};
constexpr Field kUserId{58, 30};

// Reads raw memory without a bounds check, so the record must be known to hold the full length.
// The filling blanks stay in the result: "ABC" in the bank name field comes back with 17 blanks
// behind it.
std::string textOf(const ByteArray& record, Field field)
{
    return std::string(reinterpret_cast<const char*>(record.get()) + field.offset, field.width);
}

// Copies the text into its field, or refuses it with `tooLong` naming it.
void put(ByteArray& record, Field field, const std::string& text, MessageId tooLong)
{
    if (text.size() > field.width) {
        raise<ParameterException>(kSource, tooLong, text);
    }
    std::memcpy(record.get() + field.offset, text.data(), text.size());
}

} // namespace

DesCardBankManager::DesCardBankManager(CardMedia* card) : BankManager(card), card_(card) {}

DesCardBankManager::~DesCardBankManager() = default;

// Returns what the card sent without checking its length; readEntry does that before it uses any
// offset.
ByteArray DesCardBankManager::getBankOnChipcard(int32_t position)
{
    const CardResponse response = card_->sendCommand(
        CardBaseFunctions::readRecordApdu(kBankFile, static_cast<unsigned char>(position),
                                          static_cast<unsigned char>(kRecordLength)),
        "DesCardBankManager::getBankOnChipcard");
    if (response.getStatusWord() != StatusWords::kOk) {
        throw CardCommandException(
            formatMessageWithStatusText(MessageId::ReadingBankEntryChipcardFailed,
                                        response.getStatusWord()),
            response, __LINE__, kSource.text());
    }
    return response.getData();
}

BankingAccount DesCardBankManager::readEntry(int32_t position)
{
    const ByteArray record = getBankOnChipcard(position);
    if (record.size() < kRecordLength) {
        // A record the card cut short holds no entry of this layout.
        raise<BankNotFoundException>(kSource, MessageId::BankNotFoundMedium);
    }
    if (record.at(0) == 0x00 || record.at(0) == 0xFF) {
        raise<BankNotFoundException>(kSource, MessageId::BankNotFoundMedium);
    }
    BankingAccount account;
    // The record number becomes the reference by which a later update finds the record again.
    account.setBankReference(static_cast<int16_t>(position));
    account.setBankName(textOf(record, kBankName));
    account.setBankCode(record.subArray(kBankCode.offset, kBankCode.width).toDigitString());
    account.setCommunicationService(record.at(kServiceOffset));
    account.setCommunicationAddress(textOf(record, kAddress));
    account.setCommunicationAddressAddOn(textOf(record, kAddOn));
    account.setCountryCode(textOf(record, kCountryCode));
    account.setUserId(textOf(record, kUserId));
    return account;
}

ByteArray DesCardBankManager::encodeEntry(const BankingAccount& account)
{
    // Starting from blanks lets each field be copied without its own filling or a terminator.
    ByteArray record(kRecordLength, kBlank);
    put(record, kBankName, account.getBankName(), MessageId::BankNameTooLong);
    const std::string bankCode = account.getBankCode();
    const ByteArray bcd = bcdTextToByteArray(bankCode);
    if (bcd.size() > kBankCode.width) {
        raise<ParameterException>(kSource, MessageId::BankCodeTooLong, bankCode);
    }
    // Six digits "123456" would fill three bytes and leave the blank 20 hex in the fourth, to be
    // read back as "12345620".
    if (bcd.size() < kBankCode.width) {
        raise<ParameterException>(kSource, "Bank code '" + bankCode +
                                               "' is too short: the chipcard holds 8 digits.");
    }
    std::memcpy(record.get() + kBankCode.offset, bcd.get(), bcd.size());
    record.at(kServiceOffset) = account.getCommunicationService();
    put(record, kAddress, account.getCommunicationAddress(),
        MessageId::CommunicationAddressTooLong);
    put(record, kAddOn, account.getCommunicationAddressAddOn(),
        MessageId::CommunicationAddressAddTooLong);
    put(record, kCountryCode, account.getCountryCode(), MessageId::CountryCodeTooLong);
    put(record, kUserId, account.getUserId(), MessageId::UserIdentificationTooLong);
    return record;
}

// Shared by update, add and delete, which differ in the operation name and in the message used
// when the card refuses. Any status word but kOk throws, so code after the call runs only when the
// write succeeded.
void DesCardBankManager::writeRecord(int32_t position, const ByteArray& record,
                                     const char* operation, MessageId refused)
{
    const CardResponse response =
        card_->sendCommand(CardBaseFunctions::updateRecordApdu(
                               kBankFile, static_cast<unsigned char>(position), record),
                           operation);
    if (response.getStatusWord() != StatusWords::kOk) {
        throw CardCommandException(formatMessageWithStatusText(refused, response.getStatusWord()),
                                   response, __LINE__, kSource.text());
    }
}

void DesCardBankManager::updateBankingAccount(const BankingAccount& oldAccount,
                                              BankingAccount& newAccount)
{
    const ByteArray record = encodeEntry(newAccount);
    // Only the low byte picks the record: a reference of 0103 hex addresses record 3. The old
    // account supplies nothing but this number; all the contents come from the new one.
    const auto position = static_cast<int32_t>(oldAccount.getBankReference() & 0xFF);
    writeRecord(position, record, "DesCardBankManager::updateBankingAccount",
                MessageId::UpdateFailed);
    newAccount.setBankReference(static_cast<int16_t>(position));
}

// Tries the records from 1 upwards and takes the first that is reported as holding no bank. It
// asks getBankingAccount and not readEntry, because readEntry does not test for the blanks that
// deleteBank leaves. A CardCommandException is not caught, so a record that cannot be read ends
// the search and is not taken for a free one.
int32_t DesCardBankManager::findFreeEntry()
{
    for (int32_t position = 1; position <= kRecordCount; ++position) {
        try {
            getBankingAccount(position);
        } catch (const BankNotFoundException&) {
            return position;
        }
    }
    raise<NoSpaceException>(kSource, MessageId::NoMoreFreeBankEntries);
}

void DesCardBankManager::addBankingAccount(BankingAccount& account)
{
    // Encoding comes before the search, so an account that does not fit costs no card command.
    const ByteArray record = encodeEntry(account);
    const int32_t position = findFreeEntry();
    writeRecord(position, record, "DesCardBankManager::addBankingAccount", MessageId::BankNotAdded);
    account.setBankReference(static_cast<int16_t>(position));
}

void DesCardBankManager::deleteBank(const BankingAccount& account)
{
    // Blanks the whole record, the packed bank code and the service byte included, so nothing of
    // the old entry remains.
    const ByteArray blanks(kRecordLength, kBlank);
    const uint16_t position = getBankReference(account);
    writeRecord(position, blanks, "DesCardBankManager::deleteBank",
                MessageId::DeletingBankEntryFailed);
}

} // namespace SecurityApi
