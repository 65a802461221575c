/*
 * Runs CardBinaryFile and CardRecordFile against a simulated card and checks both the commands the
 * card receives and the content it ends up with. A file object reaches its file through the
 * medium, by selecting it first or by a short file id inside the read or write command. Transfers
 * of binary files are split into blocks of at most 125 bytes. Tests clear the card's log before a
 * step whose commands they compare, and script a status word where the card has to refuse.
 */
#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/CardBinaryFile.h"
#include "CardCommon/CardRecordFile.h"
#include "CardCommon/StatusWordText.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"

#include "support/CardMediaScenarios.h"
#include "support/ExceptionMessage.h"
#include "support/SimulatedCardReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
namespace Apdu = SecurityApi::CardBaseFunctions;
namespace TestCard = ZsTest::TestCard;
using CardSim::Bytes;

namespace {

Bytes toBytes(const ByteArray& bytes)
{
    return Bytes(bytes.get(), bytes.get() + bytes.size());
}

Bytes hex(const char* text)
{
    return toBytes(ByteArray::fromHex(text));
}

// The cast keeps the low byte, so the values start again at 0 after 255. The test card's plain
// file holds the same pattern, each byte equal to its offset modulo 256, so a read at any offset
// can be checked against this.
ByteArray counting(uint32_t from, uint32_t count)
{
    ByteArray out;
    for (uint32_t i = 0; i < count; ++i) {
        out.append(static_cast<unsigned char>(from + i));
    }
    return out;
}

// A medium started on the test card with its application selected; the
// card's log starts empty.
class CardFileTest : public ::testing::Test {
protected:
    // The members are built in the order they are declared below, so rig, context and card exist
    // when startOn runs. Clearing the log drops the commands of the start, which would otherwise
    // show up in the comparisons.
    CardFileTest() : medium(context.startOn(card)) { card->clearLog(); }

    const std::vector<Bytes>& log() const { return card->log(); }

    ZsTest::SimulatedCardRig rig;
    ZsTest::CardScenarioContext context{rig};
    std::shared_ptr<CardSim::SimulatedCard> card = TestCard::make("CARD-A");
    std::unique_ptr<ZsTest::TestCardMedia> medium;
    // The same file, addressed in three ways. They take the raw pointer of the medium and so must
    // stay declared after it.
    CardBinaryFile byIdentifier{medium.get(), ByteArray::fromHex("A601"), "EF_PLAIN"};
    CardBinaryFile byNumber{medium.get(), uint16_t{0xA601}, "EF_PLAIN"};
    CardBinaryFile byShortId{medium.get(), TestCard::kPlainFileSfi, "EF_PLAIN"};
};

} // namespace

// 300 bytes are read as 125, 125 and 50 at offsets 0, 0x7D and 0xFA. Selection by identifier uses
// P1 02, by number P1 00, and a short id replaces it by 81 in P1 of the read. A read of length 0
// still selects the file, but by short id it sends nothing.
TEST_F(CardFileTest, ReadsInBlocksOf125Bytes)
{
    const struct {
        const char* name;
        CardBinaryFile* file;
        uint16_t offset;
        uint16_t length;
        std::vector<Bytes> commands;
    } cases[] = {
        {"300 by identifier",
         &byIdentifier,
         0,
         300,
         {hex("00A4020C02A601"), hex("00B000007D"), hex("00B0007D7D"), hex("00B000FA32")}},
        {"by number", &byNumber, 10, 3, {hex("00A4000C02A601"), hex("00B0000A03")}},
        {"255 by short id",
         &byShortId,
         0,
         255,
         {hex("00B081007D"), hex("00B0817D7D"), hex("00B081FA05")}},
        {"nothing still selects", &byIdentifier, 0, 0, {hex("00A4020C02A601")}},
        {"nothing by short id", &byShortId, 0, 0, {}},
    };
    for (const auto& c : cases) {
        card->clearLog();
        EXPECT_EQ(c.file->read(c.offset, c.length), counting(c.offset, c.length)) << c.name;
        EXPECT_EQ(log(), c.commands) << c.name;
    }
}

// By short id the offset has one byte, and offset plus length must stay below 256: 200 + 56 is
// just too much. Otherwise P1 has seven bits for the offset, and 0x7F00 + 0x101 ends at 0x8001,
// one past the limit. The last case has to be summed in more than 16 bits, where 0xFFFF + 2 would
// wrap to 1.
TEST_F(CardFileTest, RefusesReadsBeyondTheAddressableRangeBeforeAnyCommand)
{
    const struct {
        CardBinaryFile* file;
        uint16_t offset;
        uint16_t length;
        MessageId message;
    } cases[] = {
        {&byShortId, 0, 256, MessageId::BinaryReadingViaSfiOnlySupportedLength},
        {&byShortId, 200, 56, MessageId::BinaryReadingViaSfiOnlySupportedLength},
        {&byIdentifier, 0x7F00, 0x101, MessageId::OffsetOutBounds},
        {&byNumber, 0xFFFF, 2, MessageId::OffsetOutBounds},
    };
    // Taken before the calls, because the start of the medium may already have reported statuses;
    // a refused read must add none.
    const size_t statuses = context.host.statuses().size();
    for (const auto& c : cases) {
        EXPECT_EQ(ZsTest::messageOf<ParameterException>([&] { c.file->read(c.offset, c.length); }),
                  formatMessage(c.message))
            << c.offset << "+" << c.length;
    }
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(context.host.statuses().size(), statuses);
}

TEST_F(CardFileTest, WritesInBlocksOf125Bytes)
{
    const struct {
        CardBinaryFile* file;
        uint16_t offset;
        uint32_t length;
        std::vector<size_t> blocks;
    } cases[] = {
        {&byIdentifier, 0, 125, {125}},
        {&byIdentifier, 2, 126, {125, 1}},
        {&byShortId, 5, 250, {125, 125}},
        {&byNumber, 0, 0, {}},
    };
    for (const auto& c : cases) {
        card->clearLog();
        const ByteArray data(c.length, 0xEE);
        c.file->update(c.offset, data);
        std::vector<size_t> written;
        for (const Bytes& command : log()) {
            // 0xD6 is the instruction byte of a binary update and command[4] its Lc, so the
            // selections in the log are passed over.
            if (command[1] == 0xD6) {
                written.push_back(command[4]);
            }
        }
        EXPECT_EQ(written, c.blocks) << c.length;
        // The count over just the written range equals the length when no byte in it kept another
        // value.
        const Bytes content = card->transparentContent(TestCard::kPlainFile);
        EXPECT_EQ(
            std::count(content.begin() + c.offset, content.begin() + c.offset + c.length, 0xEE),
            c.length);
    }
}

// The end, 200 + 56 = 256, is one above the limit, and not even the first block of 56 bytes may go
// out.
TEST_F(CardFileTest, UpdatesByShortIdStayBelow256)
{
    EXPECT_EQ(
        ZsTest::messageOf<ParameterException>([&] { byShortId.update(200, ByteArray(56, 0x11)); }),
        formatMessage(MessageId::BinaryUpdateViaSfiOnlySupportedLength));
    EXPECT_TRUE(log().empty());
}

TEST_F(CardFileTest, RefusalsNameTheFileAndTheStatus)
{
    const struct {
        const char* answerTo;
        uint16_t status;
        MessageId message;
        std::function<void()> call;
    } cases[] = {
        {"00A4", 0x6A82, MessageId::ErrorSelectingNamedFile, [&] { byIdentifier.read(0, 3); }},
        {"00B0", 0x6B00, MessageId::ErrorReadingFile, [&] { byIdentifier.read(0, 3); }},
        {"00D6", 0x6581, MessageId::ErrorUpdatingFile,
         [&] { byIdentifier.update(0, ByteArray(3, 1)); }},
    };
    for (const auto& c : cases) {
        // The answer is scripted for commands that start with these bytes. It must be used up by
        // one command: the second case needs its selection to succeed after the first had it
        // refused.
        card->scriptAnswer(hex(c.answerTo), CardSim::Response{{}, c.status});
        EXPECT_EQ(ZsTest::messageOf<CardCommandException>(c.call),
                  formatMessage(c.message, "EF_PLAIN") + " " + getStatusWordText(c.status))
            << c.answerTo;
    }
}

TEST_F(CardFileTest, BlocksWrittenBeforeARefusalStayWritten)
{
    // 200 bytes go out as 125 and 75; the prefix with offset 0x7D hits the second block alone.
    card->scriptAnswer(hex("00D6007D"), CardSim::Response{{}, 0x6581});
    EXPECT_FALSE(ZsTest::messageOf<CardCommandException>([&] {
                     byIdentifier.update(0, ByteArray(200, 0x5A));
                 }).empty());
    const Bytes content = card->transparentContent(TestCard::kPlainFile);
    EXPECT_EQ(std::count(content.begin(), content.begin() + 125, 0x5A), 125);
    // Offset 125 still has its original value, so nothing of the refused block arrived and the
    // first block was not rolled back.
    EXPECT_EQ(content[125], 125);
}

TEST_F(CardFileTest, RecordFilesAreReadAndWrittenByShortIdOrAfterSelection)
{
    CardRecordFile byShortIdRecords(medium.get(), TestCard::kRecordFileSfi, "EF_RECORDS", 0);
    CardRecordFile byIdentifierRecords(medium.get(), ByteArray::fromHex("A603"), "EF_RECORDS", 0);
    EXPECT_EQ(byShortIdRecords.read(2), ByteArray(std::string_view("second")));
    // P1 is the record number and P2 is 3 * 8 + 4 = 1C for the short id; the record length 0 goes
    // out as Le 00.
    EXPECT_EQ(log(), std::vector<Bytes>{hex("00B2021C00")});
    card->clearLog();
    EXPECT_EQ(byIdentifierRecords.read(1), ByteArray(std::string_view("first")));
    EXPECT_EQ(log(), (std::vector<Bytes>{hex("00A4020C02A603"), hex("00B2010400")}));
    card->clearLog();
    // The record length does not cut an update: five bytes are written with Lc 05 although it is
    // 3.
    byIdentifierRecords.setRecordLength(3);
    EXPECT_EQ(byIdentifierRecords.getRecordLength(), 3);
    byIdentifierRecords.update(3, ByteArray(std::string_view("THIRD")));
    byShortIdRecords.update(1, ByteArray(std::string_view("FIRST")));
    EXPECT_EQ(log(), (std::vector<Bytes>{hex("00A4020C02A603"), hex("00DC0304055448495244"),
                                         hex("00DC011C054649525354")}));
    EXPECT_EQ(byShortIdRecords.read(3), ByteArray(std::string_view("THIRD")));
    EXPECT_EQ(byShortIdRecords.read(1), ByteArray(std::string_view("FIRST")));
    card->scriptAnswer(hex("00B2"), CardSim::Response{{}, 0x6A83});
    EXPECT_EQ(ZsTest::messageOf<CardCommandException>([&] { byShortIdRecords.read(9); }),
              formatMessage(MessageId::ErrorReadingFile, "EF_RECORDS") + " " +
                  getStatusWordText(0x6A83));
}

// The answer comes from trying a selection. An object that has just a short id cannot select, so
// it reports false without sending a command, even though the same file is found by its identifier
// in the first case.
TEST_F(CardFileTest, FileExistsWhenItCanBeSelected)
{
    struct {
        const char* name;
        CardRecordFile file;
        bool exists;
        size_t commands;
    } cases[] = {
        {"present", {medium.get(), ByteArray::fromHex("A603"), "EF_RECORDS", 0}, true, 1},
        {"absent", {medium.get(), ByteArray::fromHex("A6FF"), "EF_NONE", 0}, false, 1},
        {"short id only", {medium.get(), TestCard::kRecordFileSfi, "EF_RECORDS", 0}, false, 0},
    };
    for (auto& c : cases) {
        card->clearLog();
        EXPECT_EQ(c.file.fileExists(), c.exists) << c.name;
        EXPECT_EQ(log().size(), c.commands) << c.name;
    }
}
