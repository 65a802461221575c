/*
 * Converts between the parser's 16-bit characters and single-byte ISO-8859-1 text. The strict
 * direction raises an exception on a character that does not fit, while the lenient one hands it
 * to encodeUtf8 and does not fail on content. The way back widens each byte and needs no range
 * check.
 */
#include "xml/XmlConversions.h"

#include "base/EncodingException.h"
#include "base/OutOfMemoryException.h"

#include <limits>
#include <new>

namespace Paymorph {

namespace {

size_t textLength(const XMLCh* text) noexcept
{
    size_t length = 0;
    if (text != nullptr) {
        while (text[length] != 0) {
            ++length;
        }
    }
    return length;
}

} // namespace

PaymorphString toLatin1(const XMLCh* text)
{
    return toLatin1(text, textLength(text));
}

PaymorphString toLatin1(const XMLCh* text, size_t length)
{
    PaymorphString result;
    if (text == nullptr || length == 0) {
        return result;
    }
    // The string counts its bytes in 32 bits; a longer text would be cut to
    // a short block and then written past its end.
    if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw OutOfMemoryException();
    }
    result.resize(static_cast<int32_t>(length));
    // Taken after the resize, which sets up the block that the loop writes into.
    char* out = const_cast<char*>(result.c_str());
    for (size_t i = 0; i < length; ++i) {
        if (text[i] > 0xFF) {
            throw EncodingException(
                "Error converting data. Unsupported non-ISO-8859-1 character found.");
        }
        out[i] = static_cast<char>(text[i]);
    }
    return result;
}

PaymorphString toLatin1Lenient(const XMLCh* text)
{
    PaymorphString result;
    const size_t length = textLength(text);
    for (size_t i = 0; i < length; ++i) {
        char bytes[4];
        // A character up to U+00FF is passed as -1, which writes nothing and returns 0, so the
        // branch below appends it as one byte. U+20AC gives the three bytes E2 82 AC.
        const int count = encodeUtf8(text[i] <= 0xFF ? -1 : static_cast<int32_t>(text[i]), bytes);
        if (count == 0) {
            result.appendChar(static_cast<char>(text[i]));
        } else {
            result.append(bytes, count);
        }
    }
    return result;
}

std::basic_string<XMLCh> toXmlString(const char* bytes, int32_t length)
{
    try {
        std::basic_string<XMLCh> result;
        if (length > 0) {
            result.resize(static_cast<size_t>(length));
            for (int32_t i = 0; i < length; ++i) {
                // The cast to unsigned char stops sign extension where char is signed: byte E9
                // must become 00E9, not FFE9.
                result[static_cast<size_t>(i)] = static_cast<unsigned char>(bytes[i]);
            }
        }
        return result;
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryException();
    }
}

// The caller provides room for four bytes. Each continuation byte carries six bits, so U+00E9
// becomes C3 A9 and U+1F600 becomes F0 9F 98 80.
int encodeUtf8(int32_t codePoint, char* out) noexcept
{
    if (codePoint < 0) {
        return 0;
    }
    const auto cp = static_cast<uint32_t>(codePoint);
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp <= 0xFFFF) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

} // namespace Paymorph
