/*
 * Checks the reader that takes fixed-width texts and numbers from the bytes of a DTA file. A
 * successful read or skip moves a shared position on by exactly the number of bytes asked for, and
 * rewind sets it back to the start. A request beyond the end raises a DTAParseException and leaves
 * the position where it was.
 */
#include "Upload/DTAParser.h"

#include "Core/DTAParseException.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;

namespace {

// Reading and skipping have different texts, parsing and passing, so a test can tell which of the
// two failed.
const std::string kReadPastEnd = "Error parsing DTA. Unexpectedly end of file.";
const std::string kSkipPastEnd = "Error passing DTA. Unexpectedly end of file.";

std::string failureOf(const std::function<void()>& call)
{
    return ZsTest::exactMessageOf<DTAParseException>(call);
}

} // namespace

// Seven ASCII signs stand for the German letters, and bytes above 127 are read in the Windows code
// page. The caret, backquote, at sign and number sign stay as they are.
TEST(DTAParser, TextsTurnNationalCharactersAndTheAnsiCodePageIntoUtf8)
{
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"M]LLER", "M\xC3\x9CLLER"},
        {"[\\]{|}~", "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"},
        {"K|LN ", "K\xC3\xB6LN "},
        {"\x80 5", "\xE2\x82\xAC 5"},     // Windows-1252, not ISO-8859-1
        {"\xC4\xE9", "\xC3\x84\xC3\xA9"}, // letters written in the ANSI code page
        {"abc^`@#", "abc^`@#"},
    };
    for (const auto& c : cases) {
        DTAParser parser(ByteArray(c.bytes));
        // The length counts bytes of the file and not of the result: M]LLER takes 6 bytes and
        // gives 7 in UTF-8.
        EXPECT_EQ(parser.readText(static_cast<uint32_t>(c.bytes.size())), c.text) << c.bytes;
        EXPECT_FALSE(parser.hasMoreData());
    }
}

// Leading white space and one sign are accepted, then digits up to the first other character.
// Without a digit directly after the sign the value is 0, so a field that is not a number raises
// no error.
TEST(DTAParser, NumbersAreReadAsAtolReadsThem)
{
    const struct {
        std::string field;
        long value;
    } cases[] = {
        {"0128", 128}, {"-999", -999}, {"9999", 9999}, {"+5  ", 5}, {"  12", 12},
        {"\t\n 7", 7}, {"12ab", 12},   {"abcd", 0},    {"    ", 0}, {"- 12", 0},
        {"0000", 0},   {"1 23", 1},    {"0x1F", 0},    {"--12", 0},
    };
    for (const auto& c : cases) {
        DTAParser parser(ByteArray(c.field + "C"));
        EXPECT_EQ(parser.readNumber(4), c.value) << '"' << c.field << '"';
        EXPECT_EQ(parser.readText(1), "C") << "the number takes exactly its four bytes";
    }
}

TEST(DTAParser, ReadsAndSkipsStopAtTheEndOfTheData)
{
    ByteArray bytes(std::string("0128A12345"));
    DTAParser parser(bytes);
    EXPECT_EQ(parser.getLength(), 10u);
    EXPECT_EQ(parser.readNumber(4), 128);
    parser.skip(1);
    EXPECT_EQ(parser.readText(5), "12345");
    EXPECT_FALSE(parser.hasMoreData());
    // At the end of the data a request for zero bytes still succeeds.
    parser.skip(0);
    EXPECT_EQ(parser.readText(0), "");

    parser.rewind();
    EXPECT_TRUE(parser.hasMoreData());
    EXPECT_EQ(parser.readText(4), "0128");

    // The copy taken at construction is what is read.
    bytes.at(4) = 'Z';
    EXPECT_EQ(parser.readText(1), "A");

    // Five bytes are left at this point, so six is the smallest count that fails.
    EXPECT_EQ(failureOf([&] { parser.readText(6); }), kReadPastEnd);
    EXPECT_EQ(failureOf([&] { parser.readNumber(6); }), kReadPastEnd);
    EXPECT_EQ(failureOf([&] { parser.skip(6); }), kSkipPastEnd);
    EXPECT_EQ(parser.readText(5), "12345") << "a failed read leaves the position";

    // The extra parentheses keep the line from being read as the declaration of a function.
    DTAParser empty((ByteArray()));
    EXPECT_FALSE(empty.hasMoreData());
    EXPECT_EQ(failureOf([&] { empty.readText(1); }), kReadPastEnd);
}

TEST(DTAParser, NoSkipWrapsAroundToAnEarlierPosition)
{
    // Counts whose sum with the position would wrap in 32 or in 64 bits.
    const uint64_t counts[] = {
        std::numeric_limits<uint32_t>::max(),
        std::numeric_limits<uint32_t>::max() - 1,
        uint64_t{1} << 32,
        (uint64_t{1} << 32) + 1,
        std::numeric_limits<uint64_t>::max(),
        std::numeric_limits<uint64_t>::max() - 3,
    };
    for (uint64_t count : counts) {
        DTAParser parser(ByteArray(std::string(256, 'x')));
        parser.skip(5);
        // From position 5 the largest 32-bit count would wrap to 4, and the largest 64-bit count
        // less 3 would wrap to 1. Both lie inside the data and would go unnoticed.
        EXPECT_EQ(failureOf([&] { parser.skip(count); }), kSkipPastEnd) << count;
        EXPECT_TRUE(parser.hasMoreData());
    }
}
