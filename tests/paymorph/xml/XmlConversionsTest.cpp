/*
 * Checks the conversions between the parser's 16-bit text and byte strings: a strict Latin-1 form
 * that throws, a lenient form that falls back to UTF-8, the UTF-8 encoder and the widening of
 * bytes. Tables pair each input with its exact bytes, and a null input gives an empty result.
 */
#include "xml/XmlConversions.h"
#include "base/EncodingException.h"
#include "base/OutOfMemoryException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Paymorph;

namespace {

std::string asBytes(const PaymorphString& s)
{
    return std::string(s.view());
}

struct ConversionCase {
    std::u16string text;
    std::string latin1; // empty with `refused`
    bool refused;
    std::string lenient;
};

// Units up to 0xFF become one byte in both forms; above that the strict form refuses and the
// lenient one writes UTF-8, so U+0100 becomes C4 80. The euro row splits its literal because the
// digit 5 would otherwise be read as part of the hex escape.
const ConversionCase kConversions[] = {
    {u"", "", false, ""},
    {u"Caf\u00e9", "Caf\xe9", false, "Caf\xe9"},
    {u"\u00ff", "\xff", false, "\xff"},
    {u"a\u0100", "", true, "a\xc4\x80"},
    {u"\u20ac5", "", true,
     "\xe2\x82\xac"
     "5"},
    // Surrogate halves arrive one by one and are written one by one.
    {u"\U0001F600", "", true, "\xed\xa0\xbd\xed\xb8\x80"},
};

TEST(XmlConversions, Latin1RefusesWhatLenientWritesAsUtf8)
{
    for (const ConversionCase& c : kConversions) {
        const XMLCh* text = c.text.c_str();
        if (c.refused) {
            EXPECT_THROW(toLatin1(text), EncodingException);
        } else {
            EXPECT_EQ(asBytes(toLatin1(text)), c.latin1);
        }
        EXPECT_EQ(asBytes(toLatin1Lenient(text)), c.lenient);
    }
    EXPECT_TRUE(toLatin1(nullptr).isEmpty());
    EXPECT_TRUE(toLatin1Lenient(nullptr).isEmpty());
}

TEST(XmlConversions, EncodingFailureMessage)
{
    try {
        toLatin1(u"\u0100");
        FAIL();
    } catch (const EncodingException& e) {
        EXPECT_STREQ(e.getMessage().c_str(),
                     "Error converting data. Unsupported non-ISO-8859-1 character found.");
    }
}

TEST(XmlConversions, Utf8EncodingTable)
{
    struct Case {
        int32_t codePoint;
        std::string bytes;
    };
    // The values sit on both sides of each length change, at 0x80, 0x800 and 0x10000. A negative
    // code point writes nothing and returns 0.
    const Case cases[] = {
        {-1, ""},
        {0x41, "A"},
        {0x7F, "\x7f"},
        {0x80, "\xc2\x80"},
        {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},
        {0xFFFF, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"},
        {0x10FFFF, "\xf4\x8f\xbf\xbf"},
    };
    for (const Case& c : cases) {
        // Four bytes are the longest sequence; no terminator is relied on, as the returned count
        // bounds the string.
        char out[4] = {};
        const int n = encodeUtf8(c.codePoint, out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.bytes) << c.codePoint;
    }
}

TEST(XmlConversions, XmlStringWidensEveryByte)
{
    // The zero byte in the middle shows that the given length counts, not the first zero.
    const char bytes[] = "a\xe9\xff\0z";
    const std::basic_string<XMLCh> wide = toXmlString(bytes, 5);
    // Bytes from 0x80 up must widen without sign extension: E9 becomes 0x00E9, not 0xFFE9.
    EXPECT_EQ(wide, (std::basic_string<XMLCh>{u'a', 0xE9, 0xFF, 0, u'z'}));
    EXPECT_EQ(wide.c_str()[5], 0);
    EXPECT_TRUE(toXmlString(nullptr, 0).empty());
}

TEST(XmlConversions, LengthBeyondTheStringLimitIsRefusedBeforeAnyWrite)
{
    // Cut to 32 bits, 2^32 + 5 would give a 5-byte block and then the loop
    // would write far beyond it. Nothing is read either: the text is short.
    const XMLCh text[] = u"hello";
    const size_t huge = (size_t{1} << 32) + 5;
    EXPECT_THROW(toLatin1(text, huge), OutOfMemoryException);
    EXPECT_EQ(asBytes(toLatin1(text, 5)), "hello");
}

} // namespace
