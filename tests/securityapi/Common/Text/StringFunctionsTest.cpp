/*
 * Checks the text helpers (trimming, zero padding, BCD packing, number and pointer formatting) and
 * the tokenizer that splits delimited lists. Most tests are tables of inputs and expected results,
 * with edge cases such as empty texts, embedded NUL bytes and characters just outside a range.
 * Refused input is checked through one helper that compares both the message and the source file
 * stored in the exception. Tokenizer results are gathered by draining it with hasMoreTokens and
 * nextToken, and the last tests cover reading past the end and searching without advancing.
 */
#include "Common/Text/StringFunctions.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Common/Text/StringTokenizer.h"
#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace SecurityApi;

namespace {

// Runs the action and compares the message of the ParameterException it throws. The inner callback
// also inspects the exception itself, so a changed source file name fails every test that uses
// this helper.
void expectParameterException(const std::function<void()>& action, const std::string& message)
{
    EXPECT_EQ(ZsTest::messageOf<ParameterException>(
                  action,
                  [](const ParameterException& e) {
                      EXPECT_EQ(e.getSourceFile(), "../securityapi/source/Common/StringFunctions");
                  }),
              message);
}

std::vector<std::string> tokens(const std::string& text, char delimiter, int32_t flags)
{
    std::vector<std::string> result;
    StringTokenizer tokenizer(text, delimiter, flags);
    while (tokenizer.hasMoreTokens()) {
        result.push_back(tokenizer.nextToken());
    }
    return result;
}

} // namespace

TEST(StringFunctions, TrimAndStripLeadingZeros)
{
    // Both functions receive the original text, so stripped does not build on trimmed. Texts with
    // a NUL byte are built with an explicit length, since a plain literal would end at the NUL.
    struct Case {
        std::string in, trimmed, stripped;
    } cases[] = {
        {" \t a b \t", "a b", " \t a b \t"},
        {" \t ", "", " \t "},
        {"", "", ""},
        {"000", "000", ""},
        {"0012", "0012", "12"},
        {"\n x \r", "\n x \r", "\n x \r"}, // only blanks and tabs are trimmed
        {"10 ", "10", "10 "},
        {std::string("\0\xE4 ", 3), std::string("\0\xE4", 2), std::string("\0\xE4 ", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(trim(c.in), c.trimmed);
        EXPECT_EQ(stripLeadingZeros(c.in), c.stripped);
    }
}

TEST(StringFunctions, PadLeftWithZeros)
{
    EXPECT_EQ(padLeftWithZeros("12", 5), "00012");
    EXPECT_EQ(padLeftWithZeros("", 0), "");
    EXPECT_EQ(padLeftWithZeros("12345", 5), "12345");
    EXPECT_EQ(padLeftWithZeros("", 3), "000");
    // A text longer than the width is refused, not cut.
    expectParameterException([] { padLeftWithZeros("123456", 5); }, formatMessage(496));
}

TEST(StringFunctions, PackBcd)
{
    unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // size goes in as the capacity of the buffer and comes back as the number of bytes reported as
    // written.
    uint32_t size = 1;
    // Three digits need two bytes and only one is offered. The call fails before writing, so the
    // 0xEE filling stays and the size becomes 0.
    EXPECT_FALSE(packBcd("123", 3, out, size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(out[0], 0xEE);

    size = 1;
    EXPECT_TRUE(packBcd("12", 2, out, size));
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(out[1], 0xEE);

    // An odd count needs a buffer of count / 2 rounded up; the written size
    // is rounded down.
    size = 2;
    // The digits 9 and 8 fill the first byte, and the 7 goes into the upper half of the second
    // with a zero below it. The reported size is 3 / 2 = 1, although the second byte was written
    // too.
    EXPECT_TRUE(packBcd("987", 3, out, size));
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(out[0], 0x98);
    EXPECT_EQ(out[1], 0x70);

    size = 4;
    EXPECT_FALSE(packBcd("12", 2, nullptr, size));
    EXPECT_EQ(size, 0u);

    size = 4; // a missing text packs nothing
    EXPECT_TRUE(packBcd(nullptr, 8, out, size));
    EXPECT_EQ(size, 0u);

    // Doubled in 32 bits this capacity would become 0 and look too small for two digits.
    size = 0x80000000u; // 2 * size does not wrap around
    EXPECT_TRUE(packBcd("12", 2, out, size));
    EXPECT_EQ(size, 1u);
}

TEST(StringFunctions, BcdTextToByteArray)
{
    EXPECT_EQ(bcdTextToByteArray("1234"), ByteArray::fromHex("1234"));
    // A letter is not refused: 'A' (0x41) contributes only its lower half, 1.
    EXPECT_EQ(bcdTextToByteArray("1A").toHexString(), "11");
    EXPECT_EQ(bcdTextToByteArray("").size(), 0u);
    EXPECT_FALSE(bcdTextToByteArray("1234").isSensitive());
    // An odd number of digits is refused here, unlike in packBcd, and the text becomes part of the
    // message.
    expectParameterException([] { bcdTextToByteArray("123"); }, formatMessage(38, "123"));
}

TEST(StringFunctions, IsNumericToUpperCaseAndNumbers)
{
    EXPECT_TRUE(isNumeric(ByteArray()));
    EXPECT_TRUE(isNumeric(ByteArray(std::string_view("0123456789"))));
    EXPECT_FALSE(isNumeric(ByteArray(std::string_view("12a"))));
    // '/' and ':' are the ASCII neighbours of '0' and '9', so they catch a range that is one too
    // wide.
    EXPECT_FALSE(isNumeric(ByteArray(std::string_view("1/:"))));

    // Only a to z change. '{' comes right after 'z', and the byte 0xE4 is left as it is.
    EXPECT_EQ(toUpperCase("abz-AZ_\xE4{"), "ABZ-AZ_\xE4{");

    EXPECT_EQ(intToString(-5), "-5");
    EXPECT_EQ(intToString(0), "0");
    // The smallest value has no positive counterpart in 32 bits, so simply negating it before
    // printing would overflow.
    EXPECT_EQ(intToString(INT32_MIN), "-2147483648");
    EXPECT_EQ(intToString(INT32_MAX), "2147483647");
}

TEST(StringFunctions, PointerToStringIsFixedWidthUpperCaseHex)
{
    const std::string zeros(2 * sizeof(void*), '0');
    EXPECT_EQ(pointerToString(nullptr), zeros);
    const void* p = reinterpret_cast<const void*>(static_cast<uintptr_t>(0xABCDEF01));
    // Two digits per byte give 16 characters for an 8-byte pointer, so eight zeros remain in
    // front; with 4-byte pointers none do.
    std::string expected = zeros.substr(8) + "ABCDEF01";
    EXPECT_EQ(pointerToString(p), expected);
}

TEST(StringTokenizer, SplitsByFlags)
{
    using V = std::vector<std::string>;
    // Flag value 1 keeps the blanks around tokens, 2 keeps empty tokens, and 3 does both. With 0,
    // "a,,b" loses its empty middle, while the blank between the commas of " a , , b ," still
    // yields an empty token. Even with 2 a trailing delimiter adds no token: "a," gives only "a".
    struct Case {
        std::string text;
        int32_t flags;
        V expected;
    } cases[] = {
        {"a,,b", 0, {"a", "b"}},
        {",a, b ,", 0, {"a", "b"}},
        {" a , , b ,", 0, {"a", "", "b"}},
        {"", 0, {}},
        {"   ", 0, {"   "}},
        {",,,", 0, {}},
        {"a,,,b", 0, {"a", "b"}},
        {"\n\ta ,\r\n b\t", 0, {"a", "b"}},
        {" \tx", 0, {"x"}}, // trimmed once when normalised and again as a token
        {"a,,b", 2, {"a", "", "b"}},
        {",a", 2, {"", "a"}},
        {"a,", 2, {"a"}},
        {" a , b ", 1, {" a ", " b "}},
        {",a,,b,", 1, {"a", "b"}},
        {" a ,, b ", 3, {" a ", "", " b "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "' flags " + std::to_string(c.flags));
        EXPECT_EQ(tokens(c.text, ',', c.flags), c.expected);
    }
}

TEST(StringTokenizer, TrimCharLeavesTheDelimiterAndAllSameTexts)
{
    StringTokenizer blanks("", ' ', 0);
    EXPECT_EQ(blanks.trimChar("  a  ", ' '), "  a  "); // the delimiter is never trimmed
    EXPECT_EQ(blanks.trimWhitespace("\ta\t"), "a");

    StringTokenizer commas("", ',', 0);
    EXPECT_EQ(commas.trimChar("xxaxbxx", 'x'), "axb");
    // A text made up only of the trimmed character is returned whole, not emptied.
    EXPECT_EQ(commas.trimChar("xxx", 'x'), "xxx");
    EXPECT_EQ(commas.trimChar("", 'x'), "");
    // Single-character trims in sequence: the tab step sees the blank first.
    EXPECT_EQ(commas.trimWhitespace(" \tx"), "\tx");

    StringTokenizer keep("", ',', StringTokenizer::KeepWhitespace);
    EXPECT_EQ(keep.trimWhitespace(" a "), " a ");
}

TEST(StringTokenizer, NextTokenAfterTheEndIsEmpty)
{
    StringTokenizer tokenizer("a", ',', 0);
    EXPECT_EQ(tokenizer.nextToken(), "a");
    EXPECT_FALSE(tokenizer.hasMoreTokens());
    // Reading past the end gives an empty text and no exception. An empty token looks the same, so
    // loops have to ask hasMoreTokens.
    EXPECT_EQ(tokenizer.nextToken(), "");
    EXPECT_EQ(tokenizer.remaining(), "");
}

TEST(StringTokenizer, ContainsLooksAtAllTokens)
{
    StringTokenizer tokenizer("A,B,C", ',', 0);
    EXPECT_EQ(tokenizer.nextToken(), "A");
    EXPECT_EQ(tokenizer.nextToken(), "B");
    // "A" has already been read, so the search covers the whole text and not just the rest.
    EXPECT_TRUE(tokenizer.contains("A"));
    EXPECT_TRUE(tokenizer.contains("C"));
    EXPECT_FALSE(tokenizer.contains("D"));
    EXPECT_EQ(tokenizer.nextToken(), "C"); // contains does not advance

    // Tokens are compared after trimming, so " Z" matches "Z", and upper and lower case are told
    // apart.
    EXPECT_TRUE(containsToken("X,Y, Z", ',', "Z"));
    EXPECT_FALSE(containsToken("X,Y, Z", ',', "z"));
    EXPECT_FALSE(containsToken("X,Y, Z", ',', ""));
    // An empty text is found only where splitting yields an empty token, as the blank between two
    // commas does here.
    EXPECT_TRUE(containsToken(" a , , b ,", ',', ""));
    EXPECT_TRUE(containsToken("a;b", ';', "b"));
}
