/*
 * Checks the conversions between UTF-8, UTF-16 and Windows-1252 against exact results, including
 * what becomes of input that is malformed or has no counterpart in the target.
 */
#include "platform/TextConversion.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(TextConversion, Utf8AndUtf16RoundTrip)
{
    // Covers forms of one, two, three and four bytes; the last becomes a surrogate pair in UTF-16.
    const std::string text = "K\xC3\xA4se \xE2\x82\xAC \xF0\x9F\x98\x80";
    const std::u16string wide = utf8ToUtf16(text);
    EXPECT_EQ(wide, u"K\u00E4se \u20AC \U0001F600");
    EXPECT_EQ(utf16ToUtf8(wide), text);
}

TEST(TextConversion, InvalidInputBecomesReplacementCharacter)
{
    // A sequence that is cut off gives one mark for all its bytes, so E2 82 yields one. Bytes that
    // can never form a character give one each, so C0 AF yields two.
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"}, // truncated sequence
        {"\xE2\x82"
         "x",
         u"\uFFFDx"},                            // truncated three-byte sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.in), c.out) << c.in;
        EXPECT_FALSE(isValidUtf8(c.in));
    }
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_TRUE(isValidUtf8("\xEF\xBF\xBD ok"));
}

// The same bytes as the plain form, for one- to four-byte forms and
// unpaired surrogates alike, in a string that never had to grow.
TEST(TextConversion, Utf16ToUtf8UnmovedHasRoomForTheLongestResult)
{
    for (const std::u16string& text :
         {std::u16string(), std::u16string(u"A"), std::u16string(u"\u00E4\u20AC\uFFFF"),
          std::u16string(u"\U0001D11E"), std::u16string(1, char16_t(0xDC00)),
          std::u16string(u"x") + char16_t(0xD800) + u"y"}) {
        const std::string unmoved = utf16ToUtf8Unmoved(text);
        EXPECT_EQ(unmoved, utf16ToUtf8(text));
        // One code unit needs at most 3 bytes, as U+FFFF does; a surrogate pair needs 4 for two
        // units.
        EXPECT_GE(unmoved.capacity(), 3 * text.size());
    }
}

TEST(TextConversion, Windows1252)
{
    EXPECT_EQ(ansiToUtf8("\x80\xE4\x9F"), "\xE2\x82\xAC\xC3\xA4\xC5\xB8");
    EXPECT_EQ(utf8ToAnsi("\xE2\x82\xAC\xC3\xA4\xC5\xB8"), "\x80\xE4\x9F");
    EXPECT_EQ(utf8ToAnsi("\xE4\xB8\xAD x"), "? x"); // not in the code page
    // The surrogate pair counts as one character and gives one question mark.
    EXPECT_EQ(utf16ToAnsi(u"\U0001F600"), "?");
    EXPECT_EQ(ansiToUtf16("\x81"), u"\u0081");
}
