/*
 * Converts text between UTF-8, UTF-16 and Windows-1252 one code point at a time: a decoder takes
 * it off the input and moves the position on, then an appender or the code-page lookup writes it
 * out. Ill-formed input does not stop a conversion; it turns into U+FFFD, or '?' where the target
 * is Windows-1252. The decoders read at the position without checking it, so the loops call them
 * only while it is below the size.
 */
#include "platform/TextConversion.h"

#include <cstdint>

namespace Platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves
// undefined map to the C1 control of the same value, as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t ansiToCodeUnit(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : char16_t(byte);
}

int codeUnitToAnsi(char32_t c)
{
    // 0x80..0x9F is left to the table search, since byte and code point can differ there: U+20AC
    // is entry 0 and gives 0x80, U+0081 is entry 1 and gives 0x81, but U+0080 is in no entry and
    // gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c) {
            return 0x80 + i;
        }
    }
    return -1;
}

// Decodes one code point at `pos`, advancing it; invalid input yields U+FFFD
// and skips the maximal ill-formed prefix.
char32_t decodeUtf8(std::string_view s, size_t& pos)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int length;
    char32_t cp;
    // Bounds of the second byte only. The lead bytes E0, ED, F0 and F4 narrow them, which refuses
    // overlong forms, surrogates and values above U+10FFFF before any bits are combined.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        ++pos;
        return kReplacement;
    }
    size_t i = pos + 1;
    for (int k = 1; k < length; ++k, ++i) {
        if (i >= s.size()) {
            pos = i;
            return kReplacement;
        }
        const unsigned char b = byte(i);
        const unsigned char min = k == 1 ? lo : 0x80;
        const unsigned char max = k == 1 ? hi : 0xBF;
        if (b < min || b > max) {
            // The offending byte is not consumed, as it may start the next character: E2 82 41
            // gives one U+FFFD and then 'A'.
            pos = i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos = i;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp)
{
    // Relies on the caller for a valid code point: the decoders have already replaced surrogates.
    // U+20AC takes the three-byte branch and becomes E2 82 AC.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // The 20 bits left after the subtraction are split in halves: U+1F600 leaves 0xF600, so
        // the pair is D83D DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes one code point of UTF-16 at `pos`, advancing it.
char32_t decodeUtf16(std::u16string_view s, size_t& pos)
{
    const char16_t u = s[pos++];
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (pos < s.size() && s[pos] >= 0xDC00 && s[pos] <= 0xDFFF) {
            return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (s[pos++] - 0xDC00);
        }
        // Only the high surrogate has been consumed, so the unit after it is decoded on its own
        // and not lost.
        return kReplacement;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) {
        return kReplacement;
    }
    return u;
}

std::string utf16ToUtf8Reserving(std::u16string_view utf16, size_t capacity)
{
    std::string out;
    out.reserve(capacity);
    for (size_t pos = 0; pos < utf16.size();) {
        appendUtf8(out, decodeUtf16(utf16, pos));
    }
    return out;
}

} // namespace

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Enough for any input: a sequence of up to three bytes gives one unit, one of four gives two,
    // and a replacement uses up at least one byte.
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        appendUtf16(out, decodeUtf8(utf8, pos));
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    // The reservation fits pure ASCII exactly; other text can make the string grow and move, which
    // utf16ToUtf8Unmoved avoids.
    return utf16ToUtf8Reserving(utf16, utf16.size());
}

std::string utf16ToUtf8Unmoved(std::u16string_view utf16)
{
    // A code point of one unit takes at most 3 bytes, one of two units 4.
    return utf16ToUtf8Reserving(utf16, 3 * utf16.size());
}

std::u16string ansiToUtf16(std::string_view ansi)
{
    std::u16string out;
    out.reserve(ansi.size());
    // The cast to unsigned char matters where char is signed: byte 0x80 would otherwise arrive as
    // a negative number.
    for (char c : ansi) {
        out += ansiToCodeUnit(static_cast<unsigned char>(c));
    }
    return out;
}

std::string utf16ToAnsi(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (size_t pos = 0; pos < utf16.size();) {
        // A surrogate pair is decoded as one code point and so gives one '?', not two.
        const int b = codeUnitToAnsi(decodeUtf16(utf16, pos));
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

std::string ansiToUtf8(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) {
        appendUtf8(out, ansiToCodeUnit(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string utf8ToAnsi(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        const int b = codeUnitToAnsi(decodeUtf8(utf8, pos));
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

bool isValidUtf8(std::string_view text)
{
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        // The decoder returns the same value for an error and for a real U+FFFD, so the bytes it
        // consumed decide between them.
        if (decodeUtf8(text, pos) == kReplacement) {
            // U+FFFD itself is valid when spelled out.
            if (text.substr(start, pos - start) != "\xEF\xBF\xBD") {
                return false;
            }
        }
    }
    return true;
}

} // namespace Platform
