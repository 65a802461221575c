/*
 * Tests the helpers that write XML text and convert between ISO-8859-1, UTF-16 and UTF-8. The
 * append functions add to a string passed in, while the converters return a new one and give an
 * empty string for null. Two policies for characters that do not fit are set against each other:
 * the strict ISO-8859-1 conversion throws, the lenient one writes '?'.
 */
#include "Signing/XmlStringUtils.h"
#include "Common/Exceptions/EncodingException.h"
#include "platform/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace ZeroradaRudazazUdozar;
using Paymorph::PaymorphString;

// The plain form takes ISO-8859-1, so 0xE4 becomes the two bytes C3 A4. Apostrophes stay as they
// are, which is enough because attributes are written in double quotes.
TEST(XmlStringUtils, EscapesValuesAndWritesUtf8)
{
    PaymorphString out;
    XmlStringUtils::appendEscaped(out, PaymorphString("a<b & \"c\" 'd' \xE4>"));
    EXPECT_EQ(out.view(), "a&lt;b &amp; &quot;c&quot; 'd' \xC3\xA4&gt;");

    // UTF-8 bytes pass as they are under the same escapes.
    PaymorphString utf8;
    XmlStringUtils::appendEscapedUtf8(utf8, "a<b & \"c\" 'd' \xC3\xA4>\xE2\x82\xAC");
    EXPECT_EQ(utf8.view(), "a&lt;b &amp; &quot;c&quot; 'd' \xC3\xA4&gt;\xE2\x82\xAC");

    // The three calls extend the same string. The attribute brings its own leading space, and the
    // number is the largest 64-bit value, which a signed conversion would print as -1.
    PaymorphString element;
    XmlStringUtils::appendElement(element, "Nm", PaymorphString("x&y"));
    XmlStringUtils::appendAttribute(element, "Ccy", PaymorphString("EUR"));
    XmlStringUtils::toString(element, 18446744073709551615ull);
    EXPECT_EQ(element.view(), "<Nm>x&amp;y</Nm> Ccy=\"EUR\"18446744073709551615");
}

TEST(XmlStringUtils, EncodesCodePointsAndUtf16Units)
{
    struct Case {
        int32_t codePoint;
        std::string_view bytes;
    };
    const Case cases[] = {{0x41, "A"},
                          {0xE4, "\xC3\xA4"},
                          {0x20AC, "\xE2\x82\xAC"},
                          {0x1F600, "\xF0\x9F\x98\x80"},
                          {-1, ""}};
    for (const Case& c : cases) {
        char out[4];
        // Writes at most 4 bytes without a terminator and returns their number, so the view needs
        // the length. A negative code point writes nothing and returns 0.
        const int n = XmlStringUtils::encodeUtf8(c.codePoint, out);
        EXPECT_EQ(std::string_view(out, static_cast<size_t>(n)), c.bytes) << c.codePoint;
    }
    // Null wins over the given length, so nothing is read.
    EXPECT_TRUE(XmlStringUtils::utf16ToUtf8(nullptr, 3).isEmpty());
}

// D83D and DE00 combine to 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, four bytes in UTF-8. A half
// without its partner becomes U+FFFD (EF BF BD) by itself, so a reversed pair gives two. The last
// row holds the values where the length changes from one to two to three bytes.
TEST(XmlStringUtils, Utf16ToUtf8CombinesSurrogatePairs)
{
    struct Case {
        const char* what;
        std::u16string units;
        std::string_view utf8;
    };
    const Case cases[] = {
        {"pair", u"A\U0001F600", "A\xF0\x9F\x98\x80"},
        {"lone high", {u'a', char16_t(0xD83D), u'b'}, "a\uFFFDb"},
        {"lone low", {u'a', char16_t(0xDE00), u'b'}, "a\uFFFDb"},
        {"reversed pair", {char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"pair at the end", u"\u00E4\U0010FFFF", "\xC3\xA4\xF4\x8F\xBF\xBF"},
        {"high at the end", {u'x', char16_t(0xDBFF)}, "x\xEF\xBF\xBD"},
        {"basic plane",
         {char16_t(0x7F), char16_t(0x80), char16_t(0x7FF), char16_t(0x800), char16_t(0xFFFF)},
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlStringUtils::utf16ToUtf8(c.units.data(), c.units.size()).view(), c.utf8)
            << c.what;
        // This overload reads up to the terminating zero; no row contains a zero unit, so it must
        // agree with the form that takes a length.
        EXPECT_EQ(XmlStringUtils::utf16ToUtf8(c.units.c_str()).view(), c.utf8) << c.what;
        EXPECT_EQ(Platform::utf16ToUtf8(c.units), c.utf8) << c.what;
    }
}

TEST(XmlStringUtils, Iso88591ConversionRefusesCharactersAboveFF)
{
    const XMLCh latin[] = {u'a', 0xFF, 0};
    EXPECT_EQ(XmlStringUtils::toIso88591(latin).view(), "a\xFF");
    EXPECT_TRUE(XmlStringUtils::toIso88591(nullptr).isEmpty());
    const XMLCh euro[] = {u'a', 0x20AC, 0};
    try {
        XmlStringUtils::toIso88591(euro);
        // Without this line a conversion that simply returned would let the test pass.
        FAIL() << "converted";
    } catch (const EncodingException& e) {
        EXPECT_EQ(e.getMessage(),
                  "Error converting data. Unsupported non-ISO-8859-1 character found.");
        EXPECT_EQ(e.getSourceFile(), "PluginBasis/XmlStringUtils");
    }
}

// Counts in characters rather than units: the pair for U+1F600 gives one '?', while two separated
// halves give one each, hence "?x?".
TEST(XmlStringUtils, LenientIso88591ConversionReplacesWhatItCannotHold)
{
    struct Case {
        std::u16string text;
        std::string_view bytes;
    };
    const Case cases[] = {
        {u"a\u00FF", "a\xFF"},
        {u"a\u20ACb", "a?b"},
        {u"\U0001F600!", "?!"}, // a pair is one character
        {{char16_t(0xD83D), u'x', char16_t(0xDE00)}, "?x?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlStringUtils::toIso88591Lenient(c.text.c_str()).view(), c.bytes);
    }
    EXPECT_TRUE(XmlStringUtils::toIso88591Lenient(nullptr).isEmpty());
}
