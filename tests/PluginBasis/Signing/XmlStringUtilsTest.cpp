#include "Signing/XmlStringUtils.h"
#include "Common/EncodingException.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;
using Paymorph::PaymorphString;

TEST(XmlStringUtils, EscapesValuesAndWritesUtf8)
{
    PaymorphString out;
    XmlStringUtils::appendEscaped(out, PaymorphString("a<b & \"c\" 'd' \xE4>"));
    EXPECT_EQ(out.view(), "a&lt;b &amp; &quot;c&quot; 'd' \xC3\xA4&gt;");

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
        const int n = XmlStringUtils::encodeUtf8(c.codePoint, out);
        EXPECT_EQ(std::string_view(out, static_cast<size_t>(n)), c.bytes) << c.codePoint;
    }
    const XMLCh text[] = {0xE4, 0xD83D, 0xDE00, 0};
    EXPECT_EQ(XmlStringUtils::utf16ToUtf8(text).view(), "\xC3\xA4\xED\xA0\xBD\xED\xB8\x80");
    EXPECT_TRUE(XmlStringUtils::utf16ToUtf8(nullptr, 3).isEmpty());
}

TEST(XmlStringUtils, Iso88591ConversionRefusesCharactersAboveFF)
{
    const XMLCh latin[] = {u'a', 0xFF, 0};
    EXPECT_EQ(XmlStringUtils::toIso88591(latin).view(), "a\xFF");
    EXPECT_TRUE(XmlStringUtils::toIso88591(nullptr).isEmpty());
    const XMLCh euro[] = {u'a', 0x20AC, 0};
    try {
        XmlStringUtils::toIso88591(euro);
        FAIL() << "converted";
    } catch (const EncodingException& e) {
        EXPECT_EQ(e.getMessage(),
                  "Error converting data. Unsupported non-ISO-8859-1 character found.");
        EXPECT_EQ(e.getSourceFile(), "PluginBasis/XmlStringUtils");
    }
}
