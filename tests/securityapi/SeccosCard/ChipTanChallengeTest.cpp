/*
 * Pins the bytes and error texts of chipTAN challenges for HHD 1.1 to 1.4, which the code numbers
 * 1 to 4. A challenge is a length byte, the start code, the data elements and a byte with two
 * check digits. Whole challenges are compared first, then the element encoding, check digits and
 * character conversion they are built from. The remaining tests cover refused input and empty
 * elements.
 */
#include "SeccosCard/ChipTanChallenge.h"

#include "Common/Exceptions/SimpleException.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <string>

using namespace SecurityApi;

namespace {

std::string challengeHex(int version, const std::string& start, const std::string& data1,
                         const std::string& data2, const std::string& data3 = "")
{
    return ChipTanChallenge::build(version, start, data1, data2, data3).toHexString();
}

// Returns the text of the SimpleException that build throws.
std::string buildError(int version, const std::string& start, const std::string& data1,
                       const std::string& data2, const std::string& data3 = "")
{
    return ZsTest::messageOf<SimpleException>(
        [&] { ChipTanChallenge::build(version, start, data1, data2, data3); });
}

} // namespace

// In the first result 12 is 18, the number of bytes that follow. 84 announces four bytes of start
// code and, by its top bit, the control byte 01. 03 announces three bytes of packed digits, and 46
// six bytes of text. The last byte joins Luhn digit 4 and XOR digit 7. HHD 1.3 has no control byte
// and marks text with 10 instead of 40, hence 16.
TEST(ChipTanChallenge, BuildsTheWorkedExamplesByteForByte)
{
    const struct {
        int version;
        const char* start;
        const char* data1;
        const char* data2;
        const char* expected;
    } cases[] = {
        {4, "1234567", "12345", "150,00", "1284011234567F0312345F463135302C303047"},
        {3, "1234567", "12345", "150,00", "11041234567F0312345F163135302C303068"},
        {1, "1234567", "12345", "150,00", "1004F123456703F12345163135302C303039"},
        {4, "1234567", "", "150,00", "0F84011234567F00463135302C303086"},
        {4, "1234567", "ABCDEFGHIJKLMNOP", "12",
         "1A84011234567F504142434445464748494A4B4C4D4E4F5001126F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("HHD 1.") + std::to_string(c.version) + " " + c.data1);
        EXPECT_EQ(challengeHex(c.version, c.start, c.data1, c.data2), c.expected);
    }
}

// Two digits share a byte, so 123 needs a filler F: in front up to HHD 1.2, at the end from HHD
// 1.3 on. The length counts bytes, so it is 02.
TEST(ChipTanChallenge, PlacesTheFillerOfAnOddDigitCountByVersion)
{
    const struct {
        int version;
        const char* element;
    } cases[] = {
        {1, "02F123"},
        {2, "02F123"},
        {3, "02123F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(ChipTanChallenge::encodeElement("123", 12, c.version), c.element);
    }
    EXPECT_EQ(ChipTanChallenge::encodeElement14("123", 12, ""), "02123F");
    // With a control byte, 80 is added to the length; the text A1 adds 40 as well and gives C2. An
    // empty element without one becomes 00 in HHD 1.4 but vanishes altogether in encodeElement.
    EXPECT_EQ(ChipTanChallenge::encodeElement14("123", 12, "01"), "8201123F");
    EXPECT_EQ(ChipTanChallenge::encodeElement14("", 12, "01"), "8001");
    EXPECT_EQ(ChipTanChallenge::encodeElement14("", 12, ""), "00");
    EXPECT_EQ(ChipTanChallenge::encodeElement14("A1", 12, "01"), "C2014131");
    EXPECT_EQ(ChipTanChallenge::encodeElement("", 12, 3), "");
}

// Positions count from 0. For 0109 the sum is 0 + 2 + 0 + 9, as 9 doubled is 18 with cross sum 9;
// 11 needs 9 more to reach a multiple of ten. F0 sums to 15 in HHD 1.1 and to 6 later, hence 5 and
// 4.
TEST(ChipTanChallenge, CountsLuhnDigitsByVersion)
{
    // Hexadecimal digits 10 to 15 count 1 to 6 at even positions from
    // HHD 1.2 on, with their value in HHD 1.1; odd positions always count
    // the cross sum of the doubled value.
    const struct {
        const char* digits;
        int version;
        int check;
    } cases[] = {
        {"0109", 4, 9},
        {"F0", 1, 5},
        {"F0", 2, 4},
        {"0F", 1, 7},
        {"0F", 3, 7},
        {"", 3, 0},
        {"1234567F0312345F", 1, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(ChipTanChallenge::luhnCheckDigit(c.digits, c.version), c.check);
    }
    // 4, 8, 1, 1 and 9 combined by exclusive or give 5; the zeros change nothing.
    EXPECT_EQ(ChipTanChallenge::xorCheckDigit("04810109"), 5);
    EXPECT_EQ(ChipTanChallenge::xorCheckDigit(""), 0);
}

TEST(ChipTanChallenge, WritesHexadecimalDigits)
{
    const struct {
        uint32_t value;
        const char* digits;
        const char* byteDigits;
    } cases[] = {{0, "0", "00"}, {9, "9", "09"}, {0x1A, "1A", "1A"}, {0x123, "123", "0123"}};
    // The byte form adds a leading zero if the number of digits is odd, so that 123 becomes 0123.
    for (const auto& c : cases) {
        EXPECT_EQ(ChipTanChallenge::toHexDigits(c.value), c.digits);
        EXPECT_EQ(ChipTanChallenge::toHexByteDigits(c.value), c.byteDigits);
    }
}

TEST(ChipTanChallenge, KnowsOnlyTheFourVersionTexts)
{
    const struct {
        const char* text;
        std::optional<int> version;
    } cases[] = {{"1.1", 1}, {"1.2", 2}, {"1.3", 3},   {"1.4", 4},   {"1.5", {}},
                 {"1", {}},  {"", {}},   {" 1.4", {}}, {"1.40", {}}, {"1.4\n", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ChipTanChallenge::parseHhdVersion(c.text), c.version);
    }
    // A version number outside 1 to 4 gives an empty challenge, not an exception.
    EXPECT_TRUE(ChipTanChallenge::build(0, "1", "2", "3", "").empty());
    EXPECT_TRUE(ChipTanChallenge::build(5, "1", "2", "3", "").empty());
}

TEST(ChipTanChallenge, ConvertsNationalCharactersAndRefusesOthers)
{
    // Input is one byte per character, and 80 is the euro sign as in Windows-1252. The codes they
    // turn into are refused as direct input, as a$b and x~ show below.
    EXPECT_EQ(ChipTanChallenge::toHhdCharacters("\xDF\xE4\xF6\xFC\xDC\x80\xA3\xC4\xD6"),
              "~{|}]$^[\\");
    // E4 turns into 7B, and 14 marks four characters of text.
    EXPECT_EQ(challengeHex(3, "", "K\xE4se", ""), "06144B7B736517");
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"a$b", false}, {"a\tb", false}, {"caf\xE9", false},
                 {"x~", false},  {"#@`", true},   {"a b", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.valid) {
            EXPECT_EQ(ChipTanChallenge::toHhdCharacters(c.text), c.text);
        } else {
            // The message quotes the text as it was passed in.
            EXPECT_EQ(buildError(4, "123", c.text, ""),
                      std::string("ChipTanDisplayData contains invalid characters: ") + c.text);
        }
    }
}

// Texts are looked at in the order start code, data 1, data 2, data 3, and a later invalid one
// replaces an earlier one in the message.
TEST(ChipTanChallenge, NamesTheLastOfSeveralInvalidTexts)
{
    const std::string prefix = "ChipTanDisplayData contains invalid characters: ";
    EXPECT_EQ(buildError(4, "1$", "a$", "", "b$"), prefix + "b$");
    EXPECT_EQ(buildError(4, "1$", "a$", "", ""), prefix + "a$");
    EXPECT_EQ(buildError(3, "1$", "a$", "b$", "c$"), prefix + "c$");
    EXPECT_EQ(buildError(1, "1$", "", "", ""), prefix + "1$");
    // Display data 3 is not part of an HHD 1.1 to 1.3 challenge, but it is
    // checked like every other text.
    for (const int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(buildError(version, "1234", "5", "6", "a$"), prefix + "a$");
    }
}

// In HHD 1.4 one data element may have up to 36 characters, whichever it is; once a second exceeds
// 12, the error names the later one with the limit of 12. Earlier versions hold data elements to
// 12. The start code may have 8 characters before HHD 1.4 and 12 in it. Characters are counted
// before digits are packed, so 13 digits are too many although they would fit into 7 bytes.
TEST(ChipTanChallenge, RefusesTextsOverTheirLimits)
{
    const std::string thirteen = "ABCDEFGHIJKLM";
    const std::string thirteenDigits = "1234567890123";
    const std::string length12 = "' exceeds length of 12 characters";
    const struct {
        int version;
        std::string start;
        std::string data1;
        std::string data2;
        std::string data3;
        std::string error; // empty: accepted
    } cases[] = {
        {3, "123", thirteen, "", "", "'" + thirteen + length12},
        {1, "123", "", thirteenDigits, "", "'" + thirteenDigits + length12},
        {4, "123", thirteen, "", "", ""},
        {4, "123", "", "", thirteen, ""},
        {4, "123", thirteen, thirteen, "", "'" + thirteen + length12},
        {4, "123", "", thirteen, thirteenDigits, "'" + thirteenDigits + length12},
        {4, "123", std::string(36, 'A'), "", "", ""},
        {4, "123", std::string(37, 'A'), "", "",
         "'" + std::string(37, 'A') + "' exceeds length of 36 characters"},
        {2, "123456789", "", "", "", "'123456789' exceeds length of 8 characters"},
        {4, "123456789", "", "", "", ""},
        {4, "1234567890123", "", "", "", "'1234567890123" + length12},
        // The converted text is quoted.
        {3, "", "\xE4\xE4\xE4\xE4\xE4\xE4\xE4\xE4\xE4\xE4\xE4\xE4\xE4", "", "",
         "'{{{{{{{{{{{{{" + length12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.start + " " + c.data1 + " " + c.data2);
        if (c.error.empty()) {
            EXPECT_FALSE(
                ChipTanChallenge::build(c.version, c.start, c.data1, c.data2, c.data3).empty());
        } else {
            EXPECT_EQ(buildError(c.version, c.start, c.data1, c.data2, c.data3), c.error);
        }
    }
}

// The last case has data 3 alone, so data 1 and data 2 must hold their places as 00 00 before 01
// 1F. With no data at all just 80 01 is left, and the length byte 03 counts these two and the
// check byte.
TEST(ChipTanChallenge, LeavesOutEmptyElements)
{
    // No start code element before HHD 1.4; 80 01 in HHD 1.4, where only
    // trailing empty data elements are left out.
    EXPECT_EQ(challengeHex(3, "", "12", ""), "03011251");
    EXPECT_EQ(challengeHex(4, "", "", ""), "0380018A");
    EXPECT_EQ(challengeHex(4, "", "", "", "1"), "0780010000011F41");
}
