/*
 * Tests the bank records, the signature counter and the key names that the DES type-1 driver
 * offers, on a simulated card with five bank records of 88 bytes. An account is tied to its record
 * by its bank reference, the record number counted from 1, which adding and updating write back
 * into the account passed in. The tests look at the record content on the card as well as at what
 * the driver reads back, and use the command log to show that refused input causes no write.
 */
#include "support/ExceptionMessage.h"

#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/NoSpaceException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Media/BankManager.h"
#include "Common/Media/KeyManager.h"
#include "Common/Media/SignatureCountManager.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"

#include "DesTyp1CardTestBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

BankingAccount account(const std::string& name, const std::string& bankCode,
                       const std::string& userId)
{
    // The bank reference is left unset, so a test can see which record addBank chose.
    BankingAccount a;
    a.setBankName(name);
    a.setBankCode(bankCode);
    a.setCountryCode("280");
    a.setCommunicationService(2);
    a.setCommunicationAddress("hbci.bank.de");
    a.setUserId(userId);
    return a;
}

DesImage::Options withRecords(std::vector<std::pair<size_t, CardSim::Bytes>> records)
{
    // The number in each pair is the record number, counted from 1; records not named here stay
    // free.
    DesImage::Options options;
    options.bankRecords = std::move(records);
    return options;
}

CardSim::Bytes filled(const std::string& name, const std::string& bankCode)
{
    return DesImage::bankRecord(name, bankCode, 2, "hbci.bank.de", "", "280", "USER1");
}

// The UPDATE RECORD commands of the bank file in the log.
size_t bankWrites(const std::vector<std::string>& lines)
{
    size_t writes = 0;
    for (const std::string& line : lines) {
        // A log line is a command in hex, so characters 6 and 7 are P2. D4 is short file 26 in its
        // upper five bits (0xD4 / 8 = 26) and, in the lower three, the mode in which P1 is the
        // record number.
        writes += line.rfind("00DC", 0) == 0 && line.substr(6, 2) == "D4" ? 1 : 0;
    }
    return writes;
}

class DesCardBankManagerTest : public DesTyp1CardTest {
protected:
    // Usable only after the test has started a card, since the factory does not exist before.
    BankManager& banks() { return *factory->getBankManager(); }
};

TEST_F(DesCardBankManagerTest, ARecordReadsAsItsAccount)
{
    startOn(withRecords({{2, DesImage::bankRecord("Sparkasse Test", "10020030", 2, "hbci.spk.de",
                                                  "AB", "280", "USER1")}}));
    const BankingAccount read = banks().getBankingAccount(2);
    EXPECT_EQ(read.getBankName(), "Sparkasse Test");
    EXPECT_EQ(read.getBankCode(), "10020030");
    EXPECT_EQ(read.getCommunicationService(), 2);
    EXPECT_EQ(read.getCommunicationAddress(), "hbci.spk.de");
    EXPECT_EQ(read.getCommunicationAddressAddOn(), "AB");
    EXPECT_EQ(read.getCountryCode(), "280");
    EXPECT_EQ(read.getUserId(), "USER1");
    EXPECT_EQ(read.getBankReference(), 2);
    // Reads record 2 of short file 26 with Le 58, the full 88 bytes, and needs no other command.
    EXPECT_EQ(log(), (std::vector<std::string>{"00B202D458"}));
    EXPECT_EQ(banks().getBankCount(), 5);
    // One record is filled, yet the used count is five like the total: it does not tell how many
    // records hold a bank.
    EXPECT_EQ(banks().getUsedBankCount(), 5);
    EXPECT_EQ(banks().getMaxCustomerIdCount(), 0);
    EXPECT_EQ(banks().getMaxCustomerIdsPerBank(), 0);
    EXPECT_EQ(banks().getMediumLimit(), 20);
}

// Byte 0 alone decides: 00 or FF is empty, whatever the rest holds.
TEST_F(DesCardBankManagerTest, RecordsBeginningWithZeroOrFfAreEmpty)
{
    // Both records are otherwise valid, so nothing but the first byte can make them empty.
    CardSim::Bytes zero = filled("Bank", "10020030");
    zero[0] = 0x00;
    CardSim::Bytes ff = filled("Bank", "10020030");
    ff[0] = 0xFF;
    startOn(withRecords({{1, zero}, {2, ff}}));
    for (int32_t position : {1, 2}) {
        EXPECT_EQ(exactMessageOf<BankNotFoundException>([&] { banks().readEntry(position); }),
                  formatMessage(MessageId::BankNotFoundMedium))
            << position;
    }
}

TEST_F(DesCardBankManagerTest, AnEightDigitBankCodeIsPackedBcdAndReadsBack)
{
    startOn();
    // Twenty characters fill the name field exactly, so the bank code starts at byte 20. Its eight
    // digits are packed two to a byte, 10 02 00 30, in bytes 20 to 23.
    BankingAccount added = account(std::string(20, 'N'), "10020030", "USER1");
    banks().addBank(added);
    EXPECT_EQ(added.getBankReference(), 1);
    const CardSim::Bytes record = made.card->recordContent(DesImage::kBankFile, 1);
    EXPECT_EQ(hexOf(CardSim::Bytes(record.begin() + 20, record.begin() + 24)), "10020030");
    EXPECT_EQ(record.size(), 88u);
    const BankingAccount read = banks().getBankingAccount(1);
    EXPECT_EQ(read.getBankCode(), "10020030");
    EXPECT_EQ(read.getBankName(), std::string(20, 'N'));
    EXPECT_EQ(read, added);
}

// Every field is checked before the card is written.
TEST_F(DesCardBankManagerTest, FieldsThatDoNotFitAreRefusedWithoutAWrite)
{
    startOn();
    // The three bad bank codes fail for different reasons: ten digits are too many, seven cannot
    // be packed in pairs, and six can be packed but do not fill the four bytes. Each has its own
    // message.
    const struct {
        BankingAccount account;
        std::string message;
    } cases[] = {
        {account(std::string(21, 'N'), "10020030", "USER1"),
         formatMessage(MessageId::BankNameTooLong, std::string(21, 'N'))},
        {account("Bank", "1002003040", "USER1"),
         formatMessage(MessageId::BankCodeTooLong, "1002003040")},
        {account("Bank", "1002003", "USER1"),
         formatMessage(MessageId::BcdStringLengthOddString, "1002003")},
        {account("Bank", "100200", "USER1"),
         "Bank code '100200' is too short: the chipcard holds 8 digits."},
        {account("Bank", "10020030", std::string(31, 'U')),
         formatMessage(MessageId::UserIdentificationTooLong, std::string(31, 'U'))},
    };
    for (const auto& c : cases) {
        // addBank writes to the account it is given, and the table is const, so each case works on
        // a copy.
        BankingAccount refused = c.account;
        EXPECT_EQ(exactMessageOf<ParameterException>([&] { banks().addBank(refused); }), c.message);
    }
    // Not even a read is logged, so the fields are checked before a free record is looked for.
    EXPECT_TRUE(log().empty());
}

TEST_F(DesCardBankManagerTest, AFullCardTakesNoFurtherEntry)
{
    std::vector<std::pair<size_t, CardSim::Bytes>> records;
    for (size_t i = 1; i <= 5; ++i) {
        records.emplace_back(i, filled("Bank " + std::to_string(i), "1002003" + std::to_string(i)));
    }
    startOn(withRecords(records));
    BankingAccount sixth = account("Bank 6", "10020036", "USER1");
    EXPECT_EQ(exactMessageOf<NoSpaceException>([&] { banks().addBank(sixth); }),
              formatMessage(MessageId::NoMoreFreeBankEntries));
    // Only writes are counted, because the driver has to read the records to learn that none is
    // free.
    EXPECT_EQ(bankWrites(log()), 0u);
}

TEST_F(DesCardBankManagerTest, ADeletedRecordIsBlankAndTakenByTheNextEntry)
{
    startOn(withRecords({{1, filled("Bank 1", "10020031")},
                         {2, filled("Bank 2", "10020032")},
                         {3, filled("Bank 3", "10020033")}}));
    const BankingAccount second = banks().getBankingAccount(2);
    banks().deleteBank(second);
    // A deleted record is filled with spaces. It begins with 20, not with 00 or FF, and must still
    // read as no bank and be free for the next entry.
    EXPECT_EQ(made.card->recordContent(DesImage::kBankFile, 2), CardSim::Bytes(88, 0x20));
    EXPECT_THROW(banks().getBankingAccount(2), BankNotFoundException);
    BankingAccount next = account("Bank 4", "10020034", "USER4");
    banks().addBank(next);
    // Records 4 and 5 are free as well; the lowest free one is taken.
    EXPECT_EQ(next.getBankReference(), 2);
    EXPECT_EQ(banks().getBankingAccount(2).getBankName(), "Bank 4");
    // Record 2 now holds Bank 4, while the account read earlier still carries reference 2. The
    // deletion is refused because the content no longer matches, so an outdated account cannot
    // remove its successor.
    EXPECT_EQ(exactMessageOf<BankNotFoundException>([&] { banks().deleteBank(second); }),
              formatMessage(MessageId::BankNotFoundMedium));
}

TEST_F(DesCardBankManagerTest, AnUpdateWritesOverTheOldRecord)
{
    startOn(withRecords({{1, filled("Bank 1", "10020031")}, {3, filled("Bank 3", "10020033")}}));
    const BankingAccount old = banks().getBankingAccount(3);
    BankingAccount changed = account("Bank 3 neu", "10020039", "USER9");
    // The record is found through the old account; the new one has no reference until the update
    // gives it 3. Record 1 must stay as it was.
    banks().updateBank(old, changed);
    EXPECT_EQ(changed.getBankReference(), 3);
    EXPECT_EQ(banks().getBankingAccount(3).getBankCode(), "10020039");
    EXPECT_EQ(banks().getBankingAccount(1).getBankCode(), "10020031");
}

// 0x012C is 1 * 256 + 44 = 300, and 65535 is the largest value two bytes hold. Cut to two bytes,
// 65536 would be stored as 0 and -1 as 65535, so values outside the range are refused instead of
// shortened.
TEST_F(DesCardBankManagerTest, TheCounterIsTwoBytesAndNeverWrapsToZero)
{
    DesImage::Options options;
    options.counter = 0x012C;
    startOn(options);
    SignatureCountManager& counter = *factory->getSignatureCountManager();
    const auto key = keyOfType(KeyType::UserSigning);
    EXPECT_EQ(counter.getSignatureCounter(*key), 300);
    counter.setSignatureCounter(*key, 65535);
    EXPECT_EQ(DesImage::counterOf(*made.card), 65535);
    made.card->clearLog();
    // Refused before any command, with the table's text for every value
    // outside the two bytes.
    for (int32_t value : {65536, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(messageOf<ParameterException>([&] { counter.setSignatureCounter(*key, value); }),
                  formatMessage(MessageId::ChangingSignatureCounterFailed))
            << value;
    }
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(DesImage::counterOf(*made.card), 65535);
    // The scripted status 6A82 replaces the card's own answer to the counter's READ RECORD, and
    // its text must end up in the message.
    made.card->scriptAnswer({0x00, 0xB2, 0x01, 0xE4}, {{}, 0x6A82});
    EXPECT_EQ(messageOf<CardCommandException>([&] { counter.getSignatureCounter(*key); }),
              formatMessageWithStatusText(MessageId::ReadingSignatureCounterFailed, 0x6A82));
}

// The keys are named by their role without any command to the card. Key buffers and a digital
// signature key are refused, each with its own message.
TEST_F(DesCardBankManagerTest, TheKeyManagerNamesTheFourCardKeys)
{
    startOn();
    KeyManager& keys = *factory->getKeyManager();
    const BankingAccount a = account("Bank", "10020030", "USER1");
    EXPECT_EQ(keys.getSigningKey(a)->getKeyType(), KeyType::UserSigning);
    EXPECT_EQ(keys.getVerifySignKey(a)->getKeyType(), KeyType::BankSignature);
    EXPECT_EQ(keys.getEncryptionKey(a)->getKeyType(), KeyType::BankEncryption);
    EXPECT_EQ(keys.getDecryptionKey(a)->getKeyType(), KeyType::UserDecryption);
    EXPECT_EQ(exactMessageOf<NotSupportedException>([&] { keys.getSigningKeyBuffer(a); }),
              formatMessage(MessageId::GetSigningKeyBufferNotSupportedChipcards, "DES0/1"));
    EXPECT_EQ(exactMessageOf<NotSupportedException>([&] { keys.getDecryptionKeyBuffer(a); }),
              formatMessage(MessageId::GetDecryptionKeyBufferNotSupportedChipcards, "DES0/1"));
    EXPECT_EQ(exactMessageOf<NotSupportedException>([&] { keys.getDigitalSigningKey(a); }),
              formatMessage(MessageId::GetDigitalSigningKeyNotSupportedChipcards, "DES0/1"));
    EXPECT_EQ(exactMessageOf<NotSupportedException>([&] { keys.getDigitalSigningKeyBuffer(a); }),
              formatMessage(MessageId::GetDigitalSigningKeyBufferNotSupportedChipcards, "DES0/1"));
    EXPECT_TRUE(log().empty());
}

} // namespace
