/*
 * Checks how bank entries in the card's notepad file are parsed, validated and written. Helpers
 * build an entry as nested TLV in hex text; it is placed in the card image, read through
 * SeccosCardDF_NOTEPAD_EF_NP into a SeccosCardEF_NP_Record and compared field by field, or sent
 * the other way and read back as raw bytes. Card tests go through startWith, which verifies the
 * card PIN and then empties the log, so the log holds notepad commands alone. The last two tests
 * cover the value classes for hash information and records without a card.
 */
#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/HashValueNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "SeccosCard/SeccosCardDF_NOTEPAD_EF_NP.h"
#include "SeccosCard/SeccosCardHashValueInfo.h"
#include "SeccosCard/SeccosCardInfoUserKey.h"

#include "support/ExceptionMessage.h"

#include "SeccosCardTestBase.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

// Returns hex text, so blocks can be joined with + before hex() turns the whole record into bytes.
// The extra part goes between C3 and C5, which is where the tests put the hash value field C4. C5
// is given as a raw byte, not as characters.
std::string bankBlock(const std::string& extra = "")
{
    return tlv("E1", tlv("C1", text("Testbank")) + tlv("C2", text("280")) +
                         tlv("C3", text("12030000")) + extra + tlv("C5", "01"));
}

// The service is hex: "02" is the binary value 2, while "32" is the character 2, a second spelling
// that the reader accepts as well.
std::string communicationBlock(const std::string& service = "02")
{
    return tlv("E2", tlv("C6", service) + tlv("C7", text("hbci.example.de")));
}

// The inner part follows the user id and carries the optional customer id C9 and the key field CA.
std::string userBlock(const std::string& inner)
{
    return tlv("E3", tlv("C8", text("USER1")) + inner);
}

// Three pairs of key number and version with three digits each, 007 and 001, which makes 18 bytes.
// The pairs belong to key types 0, 3 and 6 in this order.
std::string keys18()
{
    return tlv("CA", text("007001007001007001"));
}

std::string entry(const std::string& body)
{
    return tlv("F0", body);
}

// A notepad record read on a started card; the card PIN is verified first.
class SeccosNotepadTest : public SeccosCardTest {
protected:
    // The caller has to keep the returned medium alive as long as a notepad object uses it, since
    // the notepad is given a plain pointer.
    std::unique_ptr<SeccosCard> startWith(Image::Options options)
    {
        auto medium = startOn(options);
        host.answerPin("card1234");
        medium->verify();
        // Cleared after verify(), so the start and the PIN commands do not count when a test
        // compares the log.
        card->clearLog();
        return medium;
    }
};

} // namespace

TEST_F(SeccosNotepadTest, RecordsReadAsTheirKindAndVersion)
{
    const std::string complete =
        bankBlock() + communicationBlock() + userBlock(tlv("C9", text("CUST")) + keys18());
    const struct {
        const char* name;
        uint8_t generation;
        std::string record;
        // Valid and free are separate answers: a record of 00 is free but not valid, an entry that
        // holds nothing but its version is both, and foreign data is neither.
        bool valid;
        bool free;
        // An entry without a version field takes it from the card: 002 on generation 6 and 001 on
        // generation 5. A version given in the entry, under C0 or E0, is used as it stands, even
        // when it is unknown and makes the entry invalid.
        const char* version;
    } cases[] = {
        {"free", 7, "00", false, true, "001"},
        {"foreign", 7, "FF0102", false, false, "001"},
        {"empty 002 entry", 7, entry(tlv("C0", text("002"))), true, true, "002"},
        {"unknown version", 7, entry(tlv("C0", text("003")) + complete), false, false, "003"},
        {"no version on SECCOS 6", 6, entry(complete), true, false, "002"},
        {"no version on SECCOS 5", 5, entry(complete), true, false, "001"},
        {"version as E0", 7, entry(tlv("E0", text("001")) + complete), true, false, "001"},
        {"full 002 entry", 7, entry(tlv("C0", text("002")) + complete), true, false, "002"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Image::Options options;
        options.generation = k.generation;
        options.notepadContent = {{3, hex(k.record)}};
        auto medium = startWith(options);
        SeccosCardDF_NOTEPAD_EF_NP notepad(medium.get());
        const SeccosCardEF_NP_Record record = notepad.readRecord(3);
        EXPECT_EQ(record.isValid(), k.valid);
        EXPECT_EQ(record.isFree(), k.free);
        EXPECT_EQ(record.getVersion().toStdString(), k.version);
        // P2 = D4 is binary 11010 100: the upper five bits address the file by its short
        // identifier 26 and the lower three say that P1 is a record number. So one command is
        // enough, with no SELECT before it.
        EXPECT_EQ(log(), (std::vector<std::string>{"00B203D400"}));
        // Ends this case's setup before the next pass starts another card with other options.
        rig.remove();
    }
}

TEST_F(SeccosNotepadTest, BankEntryFieldsAreRead)
{
    Image::Options options;
    // The C4 value in its 39-byte form: three digits of key number, three of key version, one byte
    // for the kind of hashing and 32 bytes of hash, here 31 zero bytes and 11.
    const std::string hash = text("005") + text("002") + "02" + std::string(62, '0') + "11";
    options.notepadContent = {
        {1, hex(entry(tlv("C0", text("002")) + bankBlock(tlv("C4", hash)) +
                      communicationBlock("32") + communicationBlock() +
                      userBlock(tlv("C9", text("CUST")) + tlv("CA", text("007002009003")))))}};
    auto medium = startWith(options);
    // The notepad object is a temporary, so the record is used after the object that read it is
    // gone.
    const SeccosCardEF_NP_Record record = SeccosCardDF_NOTEPAD_EF_NP(medium.get()).readRecord(1);
    EXPECT_EQ(record.getBankName().toStdString(), "Testbank");
    EXPECT_EQ(record.getCountryCode().toStdString(), "280");
    EXPECT_EQ(record.getBankCode().toStdString(), "12030000");
    EXPECT_EQ(record.getKeyStateContainer().encode(), 0x01);
    EXPECT_EQ(record.getCommunicationService(), 0x02); // "2" reads as TCP/IP
    // Comes from the second E2 block; the first one is there to supply the service written as a
    // character.
    EXPECT_EQ(record.getCommunicationAddress2().toStdString(), "hbci.example.de");
    EXPECT_EQ(record.getUserId().toStdString(), "USER1");
    EXPECT_EQ(record.getCustomerId().toStdString(), "CUST");
    EXPECT_EQ(record.getKeyInfo(0).getKeyNumber(), 7);
    EXPECT_EQ(record.getKeyInfo(0).getKeyVersion(), 2);
    EXPECT_EQ(record.getKeyInfo(3).getKeyNumber(), 9);
    EXPECT_EQ(record.getKeyInfo(6).getKeyVersion(), 2); // the 12-byte form repeats type 0
    const SeccosCardHashValueInfo info = record.getHashValueInfo();
    EXPECT_EQ(info.getKeyNumber().toStdString(), "5");
    // The stored byte is 02, but the 12 leading zero bytes mark a 20-byte hash, so the kind reads
    // as 1 and 32 - 12 = 20 bytes remain.
    EXPECT_EQ(info.getKindOfHashing(), 1);
    EXPECT_EQ(info.getHashvalue().size(), 20u); // the 32 stored bytes without their padding
    EXPECT_EQ(info.getHashvalue().at(19), 0x11);
}

TEST_F(SeccosNotepadTest, MalformedRecordsAreRefusedWithTheirReason)
{
    const std::string version = tlv("C0", text("002"));
    const struct {
        const char* name;
        std::string record;
        // The name of the exception class, compared as text because the refusals are of two
        // classes and are caught through their common base.
        std::string raised;
        // The wrong lengths lie between accepted ones: C4 has 6 + 1 + 26 = 33 bytes where 27 and
        // 39 are the known forms, and the user keys have 13 where 12 and 18 are.
        std::string message;
    } cases[] = {
        {"two C9",
         entry(version + bankBlock() + communicationBlock() +
               userBlock(tlv("C9", text("A")) + tlv("C9", text("B")) + keys18())),
         "ContentException", formatMessage(MessageId::InvalidNumberFieldsTag, "C9")},
        {"C4 of 33 bytes",
         entry(version + bankBlock(tlv("C4", text("005002") + "02" + std::string(52, 'A'))) +
               communicationBlock()),
         "ContentException", formatMessage(MessageId::InvalidFieldLengthTag, "C4")},
        {"version of 4 bytes", entry(tlv("C0", text("0021")) + bankBlock() + communicationBlock()),
         "ParameterException", formatMessage(MessageId::VersionParameterBlockTooLongLength, "4")},
        {"two entries", entry(version) + entry(version), "ContentException",
         formatMessage(MessageId::ThereMoreThanOneHbciParameterBlock)},
        {"no bank block", entry(version + communicationBlock()), "ContentException",
         formatMessage(MessageId::ThereNotJustOneHbciBankParameter)},
        {"three communication blocks",
         entry(version + bankBlock() + communicationBlock() + communicationBlock() +
               communicationBlock()),
         "ContentException", formatMessage(MessageId::NumberHbciParameterBlocksNot12)},
        {"service other than TCP/IP", entry(version + bankBlock() + communicationBlock("01")),
         "ParameterException", formatMessage(MessageId::CommunicationServiceNotTcpIp)},
        {"user keys of 13 bytes",
         entry(version + bankBlock() + communicationBlock() +
               userBlock(tlv("CA", text("0070010070010")))),
         "ContentException", formatMessage(MessageId::LengthInfoUserKeyInvalid)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Image::Options options;
        options.notepadContent = {{2, hex(k.record)}};
        auto medium = startWith(options);
        // Both strings start empty, so a record that is read without an exception fails the two
        // comparisons below.
        std::string raised;
        std::string message;
        try {
            SeccosCardDF_NOTEPAD_EF_NP(medium.get()).readRecord(2);
        } catch (const BaseException& e) {
            raised = e.getName();
            message = e.getMessage();
        }
        EXPECT_EQ(raised, k.raised);
        EXPECT_EQ(message, k.message);
        rig.remove();
    }
}

// What a record reads as is written back in the system's own form.
TEST_F(SeccosNotepadTest, RecordsAreWrittenBackInTheirOwnForm)
{
    Image::Options options;
    // Uses the two forms that change on the way: the service as the character 2 and the 12-byte
    // key field.
    options.notepadContent = {
        {4, hex(entry(tlv("C0", text("002")) + bankBlock() + communicationBlock("32") +
                      userBlock(tlv("CA", text("007001009002")))))}};
    auto medium = startWith(options);
    SeccosCardDF_NOTEPAD_EF_NP notepad(medium.get());
    notepad.writeRecord(5, notepad.readRecord(4));
    // Read with a raw command so that the stored bytes are seen and not the library's view of
    // them. The service has become 02 and the key field has grown to 18 bytes, the third pair
    // repeating the first: 007001 009002 007001.
    const ByteArray written = arrayOf(card->transmit(hex("00B205D400")).data);
    EXPECT_EQ(written.toHexString(),
              entry(tlv("C0", text("002")) + bankBlock() + communicationBlock("02") +
                    userBlock(tlv("CA", text("007001009002007001")))));
    // Clearing overwrites the record with a single zero byte, which the reader then reports as
    // free.
    notepad.clearRecord(4);
    EXPECT_EQ(card->transmit(hex("00B204D400")).data, hex("00"));
    EXPECT_TRUE(notepad.readRecord(4).isFree());
}

// A full "002" entry is longer than one UPDATE RECORD can carry: it is
// refused before any command, and the record stays as it was.
TEST_F(SeccosNotepadTest, EntryAboveOneRecordIsRefusedBeforeAnyCommand)
{
    auto medium = startWith({});
    SeccosCardEF_NP_Record record;
    // The text fields are filled to their limits, such as 20 characters for the bank name and 30
    // for the bank code; one more would be refused by the setter.
    record.setVersion(ByteArray(std::string_view("002")));
    record.setBankName(ByteArray(std::string(20, 'N')));
    record.setCountryCode(ByteArray(std::string_view("280")));
    record.setBankCode(ByteArray(std::string(30, '1')));
    record.setHashValueInfo(SeccosCardHashValueInfo(
        ByteArray(std::string_view("002")), ByteArray(std::string_view("5")),
        ByteArray(std::string_view("2")), ByteArray(32, 0x55), 2));
    record.setCommunicationAddress(ByteArray(std::string(50, 'a')));
    record.setCommunicationAddress2(ByteArray(std::string(50, 'b')));
    record.setUserId(ByteArray(std::string(30, 'U')));
    record.setCustomerId(ByteArray(std::string(30, 'C')));
    record.setInfoUserKey(KeyInfo(1, 7), KeyInfo(1, 7), KeyInfo(1, 7));
    SeccosCardDF_NOTEPAD_EF_NP notepad(medium.get());
    // The version takes 5 bytes, the bank block 105, the two communication blocks 57 each and the
    // user block 86, together 310. The F0 tag and its three length bytes bring that to 314.
    // buildRecord itself accepts this size; the refusal comes from writeRecord.
    EXPECT_EQ(notepad.buildRecord(record).size(), 314u);
    EXPECT_EQ(messageOf<ParameterException>([&] { notepad.writeRecord(1, record); }),
              formatMessage(MessageId::DataDoesNotFitIntoActualByteArray));
    EXPECT_TRUE(log().empty());
    // The record still holds the single zero byte of a free record.
    EXPECT_EQ(card->transmit(hex("00B201D400")).data, hex("00"));
}

TEST_F(SeccosNotepadTest, CardRefusalsOfTheNotepadPassAsCommandFailures)
{
    Image::Options options;
    // The three fields set below hold 3 + 8 + 15 = 26 characters even before tags are added, so
    // the entry cannot fit and the card refuses the write.
    options.maxRecordLength = 16;
    auto medium = startWith(options);
    SeccosCardDF_NOTEPAD_EF_NP notepad(medium.get());
    SeccosCardEF_NP_Record record;
    record.setCountryCode(ByteArray(std::string_view("280")));
    record.setBankCode(ByteArray(std::string_view("12030000")));
    record.setCommunicationAddress(ByteArray(std::string_view("hbci.example.de")));
    for (const auto& [call, status] : std::vector<std::pair<std::function<void()>, std::string>>{
             {[&] { notepad.writeRecord(1, record); }, "6700"},
             {[&] { notepad.readRecord(11); }, "6A83"}}) {
        EXPECT_FALSE(messageOf<CardCommandException>(call).empty()) << status;
        // One command means that the refusal came from the card itself and that the call was not
        // repeated. Clearing the log afterwards keeps the count separate for each call.
        EXPECT_EQ(card->log().size(), 1u) << status;
        card->clearLog();
    }
}

TEST(SeccosCardHashValueInfo, StoredFormsAndTheirValues)
{
    const ByteArray v002(std::string_view("002"));
    const ByteArray v001(std::string_view("001"));
    const ByteArray hash20(20, 0xAB);
    const SeccosCardHashValueInfo padded(v002, ByteArray(std::string_view("0")),
                                         ByteArray(std::string_view("12")), hash20, 1);
    // Version 002 stores 3 + 3 + 1 + 32 = 39 bytes and pads a 20-byte hash in front with zeros.
    // Version 001 has room for 20 bytes of hash, which gives the 27 checked further down.
    EXPECT_EQ(padded.toBytes().size(), 39u);
    // Key number 0 is stored as the characters 000, version 12 as 012, and kind 1 as the byte 02.
    // The getters take the leading zeros off again but leave the last digit, so the number reads
    // as 0 and not as empty.
    EXPECT_EQ(padded.toBytes().subArray(0, 7), ByteArray::fromHex("30303030313202"));
    EXPECT_EQ(padded.getHashvalue(), hash20);
    EXPECT_EQ(padded.getKeyNumber().toStdString(), "0");
    EXPECT_EQ(padded.getKeyVersion().toStdString(), "12");
    const SeccosCardHashValueInfo plain(v001, ByteArray(std::string_view("7")),
                                        ByteArray(std::string_view("1")), hash20, 1);
    EXPECT_EQ(plain.toBytes().size(), 27u);
    const SeccosCardHashValueInfo sha(v002, ByteArray(std::string_view("6")),
                                      ByteArray(std::string_view("1")), ByteArray(32, 0x01), 2);
    EXPECT_EQ(sha.getKindOfHashing(), 2);
    // Goes through the stored bytes and back: a full 32-byte hash has no padding to remove and
    // returns unchanged.
    EXPECT_EQ(SeccosCardHashValueInfo(v002, sha.toBytes()).getHashvalue(), ByteArray(32, 0x01));

    // Without a value the byte getters return empty arrays, but asking for the key number throws,
    // so callers have to test isPresent() first.
    const SeccosCardHashValueInfo none;
    EXPECT_FALSE(none.isPresent());
    EXPECT_TRUE(none.toBytes().empty());
    EXPECT_TRUE(none.getHashvalue().empty());
    EXPECT_EQ(messageOf<HashValueNotFoundException>([&] { none.getKeyNumber(); }),
              formatMessage(MessageId::GetKeyNumberHashValueMissing));
    // The seventh byte, 04, is the kind of hashing and is not a known one.
    EXPECT_EQ(messageOf<ParameterException>(
                  [&] { SeccosCardHashValueInfo(v001, ByteArray::fromHex("30303130303104AA")); }),
              formatMessage(MessageId::KindHashingNotRipemd160Sha1));
    // Seven bytes hold number, version and kind but leave nothing for the hash, so the length is
    // reported and not the kind.
    EXPECT_EQ(
        messageOf<ParameterException>([&] { SeccosCardHashValueInfo(v001, ByteArray(7, '0')); }),
        formatMessage(MessageId::LengthHashvalueInfoInvalid));
    EXPECT_EQ(messageOf<ParameterException>([&] {
                  SeccosCardHashValueInfo(v001, ByteArray(std::string_view("1")),
                                          ByteArray(std::string_view("1")), hash20, 0);
              }),
              formatMessage(MessageId::KindHashingNotRipemd160Sha1));
}

TEST(SeccosCardEF_NP_Record, LimitsAreRefusedAndLeaveTheRecord)
{
    SeccosCardEF_NP_Record record;
    // Set beforehand so that a refused setter which had already overwritten or emptied the field
    // would be noticed at the end.
    record.setBankCode(ByteArray(std::string_view("12030000")));
    const struct {
        const char* name;
        // The functions share one record by reference, so its state after the loop shows the
        // effect of all the refused calls together. Each text is one character above its limit,
        // for example 31 for a bank code of at most 30. Key type 1 is refused because the types in
        // use are 0, 3 and 6.
        std::function<void()> set;
        std::string message;
    } cases[] = {
        {"bank code", [&] { record.setBankCode(ByteArray(std::string(31, '1'))); },
         formatMessage(MessageId::BankCodeTooLong, std::string(31, '1'))},
        {"bank name", [&] { record.setBankName(ByteArray(std::string(21, 'n'))); },
         formatMessage(MessageId::BankNameTooLong, std::string(21, 'n'))},
        {"country code", [&] { record.setCountryCode(ByteArray(std::string_view("2800"))); },
         formatMessage(MessageId::CountryCodeTooLong, "2800")},
        {"address 2", [&] { record.setCommunicationAddress2(ByteArray(std::string(51, 'a'))); },
         formatMessage(MessageId::CommunicationAddressSecondBlockTooLong, std::string(51, 'a'))},
        {"user id", [&] { record.setUserId(ByteArray(std::string(31, 'u'))); },
         formatMessage(MessageId::UserIdentificationTooLong, std::string(31, 'u'))},
        {"service", [&] { record.setCommunicationService(0x01); },
         formatMessage(MessageId::CommunicationServiceNotTcpIp)},
        {"key type", [&] { record.getKeyInfo(1); },
         formatMessage(MessageId::GetKeyInfoCalledInvalidKeyType)},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(messageOf<ParameterException>(k.set), k.message) << k.name;
    }
    EXPECT_EQ(record.getBankCode().toStdString(), "12030000");
    EXPECT_TRUE(record.getBankName().empty());
    // 02 is the value a new record starts with, and the refused 01 has not replaced it.
    EXPECT_EQ(record.getCommunicationService(), 0x02);
}
