/*
 * Runs the file objects under DF_BANKING against a simulated card and compares both their results
 * and the logged commands with exact bytes. startOn builds the card from a Bdb::Options, starts it
 * and returns the medium; a test then fetches its file object through getDF_BANKING(). The command
 * log is empty after startOn, so later checks see the test's own traffic, and clearLog resets it
 * within a test. Stored content is compared through getters or through transparentContent, which
 * gives the simulator's bytes. Tests that change card files turn initialEgPin off first.
 */
#include "BdbCardTestBase.h"

#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_BNK.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KD_ID.h"
#include "BdbCard/BdbCardDF_BANKING_EF_SEQ.h"
#include "BdbCard/BdbCardDF_BANKING_IPF.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "BdbCard/BdbCardMF_EF_GDO.h"
#include "CardCommon/CardBankKeyIdentifier.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"

using namespace SecurityApi;
using namespace ZsTest;

namespace {

ByteArray text(const std::string& value)
{
    return ByteArray(value);
}

// Goes through ByteArray for the hex parsing, because the options take the simulator's own byte
// type.
CardSim::Bytes kdIdOf(const std::string& hex)
{
    const ByteArray bytes = ByteArray::fromHex(hex);
    return CardSim::Bytes(bytes.get(), bytes.get() + bytes.size());
}

// resize pads with blanks to 30 bytes and would cut a longer value. "A" becomes 41 followed by 29
// times 20, which is 60 hex digits; the offsets into the file content below count in these steps.
std::string id30(const std::string& value)
{
    std::string padded = value;
    padded.resize(30, ' ');
    return textHex(padded);
}

} // namespace

TEST_F(BdbCardTest, CustomerIdsMoveBackWhenAnEntryGrows)
{
    Bdb::Options options;
    options.initialEgPin = false;
    // Entry 1 holds A and B, entry 2 holds C, entry 3 none; capacity 5.
    options.kdIdContent = kdIdOf("35122130" + id30("A") + id30("B") + id30("C"));
    // Four header bytes and five ids of 30 bytes make the 154 that getFileLen returns. In the
    // header, 35 stands for 3 entries and room for 5 ids. The next bytes hold an entry number in
    // the high half and its id count in the low half: 12, 21 and 30.
    options.kdIdLength = 4 + 30 * 5;
    const auto medium = startOn(options);
    BdbCardDF_BANKING_EF_KD_ID* kdId = medium->getDF_BANKING()->getEF_KD_ID();
    EXPECT_EQ(kdId->getEntryCount(), 3);
    EXPECT_EQ(kdId->getCapacity(), 5);
    EXPECT_EQ(kdId->getCustomerIdCount(1), 2);
    EXPECT_EQ(kdId->getCustomerIdCount(2), 1);
    EXPECT_EQ(kdId->getCustomerIdCount(3), 0);
    EXPECT_EQ(kdId->getTotalCustomerIdCount(), 3);
    EXPECT_EQ(kdId->getFileLen(), 154);
    // Entries count from 1, ids within an entry from 0. C is in the third place of the file, since
    // entry 1 takes the first two.
    EXPECT_EQ(kdId->getCustomerId(2, 0).toHexString(), id30("C"));
    try {
        kdId->getCustomerId(2, 1);
        FAIL() << "read";
    } catch (const ParameterException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(MessageId::NumberCustomerIdTooHigh));
    }

    card->clearLog();
    try {
        // Three places are taken, so three more ids would need 6 of 5.
        kdId->addCustomerIds(1, {text("D"), text("E"), text("F")});
        FAIL() << "added";
    } catch (const ParameterException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(MessageId::NoMoreSpaceFurtherCustomerIDs));
    }
    try {
        kdId->addCustomerIds(1, {text(std::string(31, 'X'))});
        FAIL() << "added";
    } catch (const ParameterException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(MessageId::ValueTooLong));
    }
    // Both refusals have to come before the first UPDATE BINARY, or the card could be left with
    // ids that its entry bytes do not count.
    EXPECT_TRUE(logStartingWith("00D6").empty());

    // 3 + 2 fills the file exactly. The entry byte 12 becomes 14, and C moves from the third place
    // to the fifth, because the ids of an entry stay together and follow the entry order.
    kdId->addCustomerIds(1, {text("D"), text("E")});
    // One update: the ids and the entry byte together.
    EXPECT_EQ(logStartingWith("00D6").size(), 2U); // 154 bytes go in two blocks
    const CardSim::Bytes content = card->transparentContent(Bdb::kKdId);
    EXPECT_EQ(hexOf(content).substr(0, 8), "35142130");
    EXPECT_EQ(hexOf(content).substr(8, 5 * 60),
              id30("A") + id30("B") + id30("D") + id30("E") + id30("C"));
    EXPECT_EQ(kdId->getCustomerId(2, 0).toHexString(), id30("C"));

    // Deleting closes the gap again: entry 1 keeps its byte with count 0, which is 10, C returns
    // to the first place and the place behind it is filled with FF.
    kdId->deleteCustomerIds(1);
    const CardSim::Bytes after = card->transparentContent(Bdb::kKdId);
    EXPECT_EQ(hexOf(after).substr(0, 8), "35102130");
    EXPECT_EQ(hexOf(after).substr(8, 60), id30("C"));
    EXPECT_EQ(hexOf(after).substr(68, 60), std::string(60, 'F'));
}

TEST_F(BdbCardTest, AnEntryByteOfAnotherEntryIsInconsistent)
{
    Bdb::Options options;
    // The first entry byte is 22, although entry 1 needs a 1 in the high half. Its low half would
    // pass as a count of 2, so the entry number has to be compared before the count is used.
    options.kdIdContent = kdIdOf("35222130");
    options.kdIdLength = 154;
    const auto medium = startOn(options);
    try {
        medium->getDF_BANKING()->getEF_KD_ID()->getCustomerIdCount(1);
        FAIL() << "counted";
    } catch (const ContentException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(MessageId::FormatEfKdIdInconsistent));
    }
}

TEST_F(BdbCardTest, Variant1HasNoCustomerIdFile)
{
    Bdb::Options options;
    options.variant = 1;
    const auto medium = startOn(options);
    BdbCardDF_BANKING_EF_KD_ID* kdId = medium->getDF_BANKING()->getEF_KD_ID();
    // Cleared after the file object was fetched, so the calls below must manage without a command.
    // Sizes and counts are 0, and adding or deleting returns without an effect or an exception;
    // callers need not ask for the variant first.
    card->clearLog();
    EXPECT_EQ(kdId->getEntryCount(), 5);
    EXPECT_EQ(kdId->getCapacity(), 0);
    EXPECT_EQ(kdId->getFileLen(), 0);
    EXPECT_EQ(kdId->getCustomerIdCount(1), 0);
    EXPECT_TRUE(kdId->readAll().empty());
    kdId->addCustomerIds(1, {text("A")});
    kdId->deleteCustomerIds(1);
    EXPECT_TRUE(log().empty());
}

TEST_F(BdbCardTest, BankKeySlotsLieBehindTheUserKeys)
{
    // Key records are 121 bytes apart. With five slots the signing keys 0x91 to 0x95 come first
    // and the cipher keys from 0x96 follow: 1453 + 5 * 121 = 2058. On variant 1 the area starts
    // 605 bytes, or five records, earlier: 848 + 605 = 1453.
    const struct {
        int variant;
        uint16_t signing;
        uint16_t cipher;
    } cases[] = {{2, 1453, 2058}, {3, 1453, 2058}, {1, 848, 1453}};
    for (const auto& c : cases) {
        Bdb::Options options;
        options.variant = c.variant;
        const auto medium = startOn(options);
        BdbCardDF_BANKING_IPF* ipf = medium->getDF_BANKING()->getIPF();
        EXPECT_EQ(ipf->getBankKeyOffset(0x91), c.signing);
        EXPECT_EQ(ipf->getBankKeyOffset(0x96), c.cipher);
        EXPECT_EQ(ipf->getBankKeyOffset(0x95), c.signing + 4 * 121);
        // 0x90 and 0x9B are the direct neighbours of the range 0x91 to 0x9A. An offset worked out
        // for them would point into records of other keys.
        for (const unsigned char outside : {0x90, 0x9B, 0x8F}) {
            EXPECT_THROW(ipf->getBankKeyOffset(outside), SimpleException);
        }
    }
}

TEST_F(BdbCardTest, KeyRecordsAreFoundByTheirNumber)
{
    for (const int variant : {1, 2, 3}) {
        SCOPED_TRACE(variant);
        Bdb::Options options;
        options.variant = variant;
        options.slots = 3;
        const auto medium = startOn(options);
        BdbCardDF_BANKING_IPF* ipf = medium->getDF_BANKING()->getIPF();
        BdbCardDF_BANKING_IPFRecord record = ipf->getIPFRecord(0x92);
        record.normaliseAlgorithm();
        EXPECT_EQ(record.getModulus().toHexString(), hexOf(Bdb::modulusOf(0x92)));
        EXPECT_EQ(record.getUsage(), 0x08);
        // 0x87 is the one user cipher key 0x86 on a variant-1 card.
        if (variant == 1) {
            EXPECT_EQ(ipf->getIPFRecord(0x87).getKeyNumber(), 0x86);
        } else {
            EXPECT_EQ(ipf->getIPFRecord(0x87).getKeyNumber(), 0x87);
        }
        if (variant == 3) {
            // The card looks the key up itself.
            try {
                ipf->getIPFRecord(0x9F);
                FAIL() << "found";
            } catch (const CardCommandException& e) {
                EXPECT_EQ(e.getMessage(),
                          formatMessageWithStatusText(MessageId::ReadingPublicKeyFailed, 0x6A88));
            }
            // One lookup command for each of the three getIPFRecord calls, the failed one
            // included. No READ BINARY may appear, since this variant does not search the file
            // from outside.
            EXPECT_EQ(logStartingWith("80F09C0001").size(), 3U);
            EXPECT_TRUE(logStartingWith("00B0").empty());
        } else {
            try {
                // Here the search itself finds nothing, so the exception is a ParameterException
                // that names the key number in hex and not one with a card status. Variant 1 has
                // no key 0x8F, which serves as its missing number.
                ipf->getIPFRecord(variant == 1 ? 0x8F : 0x9F);
                FAIL() << "found";
            } catch (const ParameterException& e) {
                EXPECT_EQ(e.getMessage(),
                          formatMessage(MessageId::KeyCannotFoundKid, variant == 1 ? "8F" : "9F"));
            }
        }
    }
}

TEST_F(BdbCardTest, StoredBankKeyReadsBackFromItsSlot)
{
    Bdb::Options options;
    options.initialEgPin = false;
    const auto medium = startOn(options);
    BankingAccount account;
    account.setBankReference(2);
    BdbCardKeyManager keys;
    // 192 hex digits are 96 bytes. C1 sets the top bit, so the modulus has its full 768 bits, and
    // the last digit 7 keeps it odd, as an RSA modulus must be.
    std::string modulusHex(192, '5');
    modulusHex.replace(0, 2, "C1");
    modulusHex.back() = '7';
    const ByteArray modulus = ByteArray::fromHex(modulusHex);
    medium->getDF_BANKING()->getIPF()->storeBankKey(
        keys.getEncryptionKey(account),
        PublicKeyRSA(modulus, ByteArray::fromHex("010001"), 3, 1, "bank"));
    BdbCardDF_BANKING_IPFRecord record =
        medium->getDF_BANKING()->getIPF()->getIPFRecord(keys.getEncryptionKey(account));
    EXPECT_EQ(record.getKeyNumber(), 0x97);
    // The stored algorithm byte is compared first, because normaliseAlgorithm works on the record
    // itself.
    EXPECT_EQ(record.getAlgorithm(), 0x09);
    EXPECT_EQ(record.getUsage(), 0x02);
    record.normaliseAlgorithm();
    EXPECT_EQ(record.getModulus(), modulus);
    // Outside the bank-key slots nothing is written.
    card->clearLog();
    // 0x9B is one above the last bank key 0x9A. The slot has to be worked out before a command is
    // sent, hence the empty log.
    const auto foreign = makeHeapObject<CardBankKeyIdentifier>(KeyType::BankSignature, account,
                                                               CardPublicKeyIdentifier(0x9B, 0x60));
    EXPECT_THROW(medium->getDF_BANKING()->getIPF()->storeBankKey(
                     foreign, PublicKeyRSA(modulus, ByteArray::fromHex("010001"), 3, 1, "bank")),
                 SimpleException);
    EXPECT_TRUE(log().empty());
}

TEST_F(BdbCardTest, BankRecordsAreKeptAndWrittenWhole)
{
    for (const int variant : {1, 2}) {
        SCOPED_TRACE(variant);
        Bdb::Options options;
        options.variant = variant;
        options.initialEgPin = false;
        const auto medium = startOn(options);
        BdbCardDF_BANKING_EF_BNK* bnk = medium->getDF_BANKING()->getEF_BNK();
        try {
            // 31 bytes are one too many. The refusal must leave the record as it was, so the
            // getter still returns 30 bytes of FF.
            bnk->setBankCode(1, ByteArray(31, '1'));
            FAIL() << "set";
        } catch (const ParameterException& e) {
            EXPECT_EQ(e.getMessage(), formatMessage(MessageId::ValueTooLong));
        }
        EXPECT_EQ(bnk->getBankCode(1), ByteArray(30, 0xFF));
        bnk->setCountryCode(1, text("DE"));
        // Two characters are filled up with a blank to the three bytes of the field.
        EXPECT_EQ(bnk->getCountryCode(1).toHexString(), "444520");
        for (const uint16_t record : {0, 6}) {
            try {
                bnk->getUserId(record);
                FAIL() << record;
            } catch (const ParameterException& e) {
                EXPECT_EQ(e.getMessage(), formatMessage(MessageId::InvalidRecordNumber));
            }
        }
        bnk->writeRecord(1);
        bnk->deleteRecord(2);
        const size_t length = variant == 1 ? 94 : 154;
        const auto updates = logStartingWith("00DC");
        ASSERT_EQ(updates.size(), 2U);
        // The log has two digits for a byte: 5 header bytes and 94 data bytes give 198 digits,
        // with 154 data bytes 318. The substr(10) below skips that header.
        EXPECT_EQ(updates[0].size(), 2 * (5 + length));
        EXPECT_EQ(updates[1].substr(10), std::string(2 * length, 'F'));
        // A single READ RECORD serves the getters and setters of record 1. Deleting record 2
        // overwrites it with FF and needs no read.
        EXPECT_EQ(logStartingWith("00B2").size(), 1U);
    }
}

TEST_F(BdbCardTest, ARefusedBankRecordWriteDropsTheKeptRecord)
{
    Bdb::Options options;
    options.initialEgPin = false;
    const auto medium = startOn(options);
    BdbCardDF_BANKING_EF_BNK* bnk = medium->getDF_BANKING()->getEF_BNK();
    bnk->setUserId(3, text("USER3"));
    // Refuses the next UPDATE RECORD. The kept copy with USER3 then no longer matches the card, so
    // it must be dropped; the getter below reads the record anew and finds FF.
    card->scriptAnswer({0x00, 0xDC}, CardSim::Response{{}, 0x6581});
    EXPECT_ANY_THROW(bnk->writeRecord(3));
    EXPECT_EQ(bnk->getUserId(3), ByteArray(30, 0xFF));
}

TEST_F(BdbCardTest, SignatureCounterRecordsAreFourBytes)
{
    const auto medium = startOn();
    EXPECT_EQ(medium->getDF_BANKING()->getEF_SEQ()->readRecord(1).toHexString(), "00000000");
    // P1 is the record number, P2 84 combines the short file identifier 0x10 with addressing by
    // number, and the final 04 asks for four bytes.
    EXPECT_EQ(log().back(), "00B2018404");
    EXPECT_ANY_THROW(medium->getDF_BANKING()->getEF_SEQ()->readRecord(9));
}

TEST_F(BdbCardTest, EfGdoIsReadAsASensitiveCommandOncePerStart)
{
    const auto medium = startOn();
    // The empty log below shows that the code comes from data kept since the start, and the value
    // handed out must still carry its sensitive mark.
    const ByteArray code = medium->getStandardTerminalCode();
    EXPECT_EQ(code.toStdString(), Bdb::standardCode());
    EXPECT_TRUE(code.isSensitive());
    EXPECT_TRUE(log().empty());
}
