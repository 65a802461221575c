/*
 * Converts text between ISO-8859-1, UTF-8 and UTF-16 and writes escaped XML pieces. The writers
 * append to a string owned by the caller, and elements and attributes share a single escaping
 * routine that differs only in how it emits ordinary bytes. The UTF-16 readers return new strings
 * and treat a null text as empty.
 */
#include "Signing/XmlStringUtils.h"

#include "Common/Exceptions/EncodingException.h"
#include "Common/Exceptions/Raise.h"
#include "platform/TextConversion.h"
#include "xml/XmlConversions.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace ZeroradaRudazazUdozar {

using Paymorph::PaymorphString;

namespace {

constexpr SecurityApi::ErrorSource kSourceFile{"PluginBasis/XmlStringUtils"};

void appendLatin1Byte(PaymorphString& out, unsigned char b)
{
    if (b < 0x80) {
        out.appendChar(static_cast<char>(b));
        return;
    }
    // Values from 0x80 to 0xFF need two bytes: the top two bits go into the first, the lower six
    // into the second. For example, 0xE9 becomes 0xC3 0xA9.
    char pair[2] = {static_cast<char>(0xC0 | ((b >> 6) & 3)), static_cast<char>(0x80 | (b & 0x3F))};
    out.append(pair, 2);
}

// The one escaping rule of the writers: the four characters become their
// entities, every other byte goes through the given appender.
template <class AppendByte>
void appendEscapedBytes(PaymorphString& out, std::string_view value, AppendByte appendByte)
{
    // Going byte by byte also works for UTF-8 input, since the bytes of a multi-byte sequence are
    // all 0x80 or higher and cannot equal one of the four characters.
    for (const char c : value) {
        switch (c) {
        case '"':
            out.append("&quot;");
            break;
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        default:
            appendByte(out, c);
            break;
        }
    }
}

size_t lengthOf(const XMLCh* text)
{
    size_t n = 0;
    if (text != nullptr) {
        while (text[n] != 0) {
            ++n;
        }
    }
    return n;
}

} // namespace

void XmlStringUtils::toString(PaymorphString& out, uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the buffer always has room for the number and its
    // terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRIu64, value);
    out.append(buffer);
}

void XmlStringUtils::appendUtf8(PaymorphString& out, const char* latin1)
{
    for (const char* p = latin1; p != nullptr && *p != '\0'; ++p) {
        appendLatin1Byte(out, static_cast<unsigned char>(*p));
    }
}

void XmlStringUtils::appendEscaped(PaymorphString& out, const PaymorphString& value)
{
    appendEscapedBytes(out, value.view(), [](PaymorphString& to, char c) {
        appendLatin1Byte(to, static_cast<unsigned char>(c));
    });
}

void XmlStringUtils::appendEscapedUtf8(PaymorphString& out, std::string_view value)
{
    // The value is UTF-8 already; sending it through appendLatin1Byte would encode its non-ASCII
    // bytes a second time.
    appendEscapedBytes(out, value, [](PaymorphString& to, char c) { to.appendChar(c); });
}

// Only the value is escaped. The name is written as given, twice, so it must be a valid XML name.
void XmlStringUtils::appendElement(PaymorphString& out, const char* name,
                                   const PaymorphString& value)
{
    out.appendChar('<');
    appendUtf8(out, name);
    out.appendChar('>');
    appendEscaped(out, value);
    out.append("</");
    appendUtf8(out, name);
    out.appendChar('>');
}

void XmlStringUtils::appendAttribute(PaymorphString& out, const char* name,
                                     const PaymorphString& value)
{
    // The leading blank separates the attribute from whatever precedes it, so callers add none.
    // The value stands in double quotes, which is why the escaping has to cover that character.
    out.appendChar(' ');
    appendUtf8(out, name);
    out.append("=\"");
    appendEscaped(out, value);
    out.appendChar('"');
}

int XmlStringUtils::encodeUtf8(int32_t codePoint, char* out)
{
    // The SEPA library's encoder serves both: one rule for what a code point
    // becomes.
    return Paymorph::encodeUtf8(codePoint, out);
}

PaymorphString XmlStringUtils::utf16ToUtf8(const XMLCh* text, size_t count)
{
    if (text == nullptr) {
        return PaymorphString();
    }
    return PaymorphString::create(Platform::utf16ToUtf8(std::u16string_view(text, count)));
}

PaymorphString XmlStringUtils::utf16ToUtf8(const XMLCh* text)
{
    return utf16ToUtf8(text, lengthOf(text));
}

PaymorphString XmlStringUtils::toIso88591(const XMLCh* text)
{
    const size_t n = lengthOf(text);
    PaymorphString out;
    for (size_t i = 0; i < n; ++i) {
        // Units up to 0xFF equal their ISO-8859-1 byte, so the cast below loses nothing. At the
        // first larger unit the text converted so far is dropped.
        if (text[i] > 0xFF) {
            SecurityApi::raise<EncodingException>(
                kSourceFile, "Error converting data. Unsupported non-ISO-8859-1 character found.");
        }
        out.appendChar(static_cast<char>(text[i]));
    }
    return out;
}

PaymorphString XmlStringUtils::toIso88591Lenient(const XMLCh* text)
{
    const size_t n = lengthOf(text);
    PaymorphString out;
    for (size_t i = 0; i < n; ++i) {
        const XMLCh unit = text[i];
        if (unit <= 0xFF) {
            out.appendChar(static_cast<char>(unit));
            continue;
        }
        out.appendChar('?');
        // Checks for a high surrogate directly followed by a low one; the bound on i keeps the
        // look-ahead inside the text. The units 0xD83D 0xDE00 give one '?', while a lone surrogate
        // gives one of its own.
        const bool pairFollows = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n &&
                                 text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (pairFollows) {
            // Skips the low half, which would otherwise add a second '?' in the next round.
            ++i;
        }
    }
    return out;
}

} // namespace ZeroradaRudazazUdozar
