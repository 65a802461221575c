#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

// Scans of JSON texts eight bytes at a time: long runs of bytes that need
// no care (the bulk of a large message, such as Base64 data) are passed
// over a word at a time instead of byte by byte.
namespace ZeroradaRudazazUdozar::JsonTextScan {

inline constexpr uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr uint64_t kHighs = 0x8080808080808080ULL;

inline uint64_t loadWord(const char* at) noexcept
{
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// True when a byte of the word equals `byte`.
inline bool hasByte(uint64_t word, unsigned char byte) noexcept
{
    const uint64_t x = word ^ (kOnes * byte);
    return ((x - kOnes) & ~x & kHighs) != 0;
}

// True when a byte of the word is below 0x20 (a control character).
inline bool hasControl(uint64_t word) noexcept
{
    return ((word - kOnes * 0x20) & ~word & kHighs) != 0;
}

// True when a byte of the word is 0xC0 or above (a UTF-8 lead byte).
inline bool hasLeadByte(uint64_t word) noexcept
{
    return (word & (word << 1) & kHighs) != 0;
}

// The length of the run from `at` on (at most `count` bytes, in whole
// words) in which no byte needs escaping inside a JSON text: no control
// character, quotation mark or backslash.
inline size_t plainTextRun(const char* at, size_t count) noexcept
{
    size_t run = 0;
    while (run + 8 <= count) {
        const uint64_t word = loadWord(at + run);
        if (hasControl(word) || hasByte(word, '"') || hasByte(word, '\\')) {
            break;
        }
        run += 8;
    }
    return run;
}

// The same run, also without UTF-8 lead bytes.
inline size_t plainAsciiRun(const char* at, size_t count) noexcept
{
    size_t run = 0;
    while (run + 8 <= count) {
        const uint64_t word = loadWord(at + run);
        if (hasControl(word) || hasByte(word, '"') || hasByte(word, '\\') || hasLeadByte(word)) {
            break;
        }
        run += 8;
    }
    return run;
}

// The length of the run (in whole words) without a quotation mark or a
// backslash: the inside of a text up to its next escape or its end.
inline size_t unescapedRun(const char* at, size_t count) noexcept
{
    size_t run = 0;
    while (run + 8 <= count) {
        const uint64_t word = loadWord(at + run);
        if (hasByte(word, '"') || hasByte(word, '\\')) {
            break;
        }
        run += 8;
    }
    return run;
}

// Four hex digits at `at` of a character outside the surrogates, written
// as UTF-8; surrogates are for the JSON reader (and their mending).
template <class Out> bool unicodeEscape(std::string_view text, size_t& at, Out* out)
{
    if (at + 4 > text.size()) {
        return false;
    }
    uint32_t unit = 0;
    const char* const digits = text.data() + at;
    const auto [end, error] = std::from_chars(digits, digits + 4, unit, 16);
    if (error != std::errc() || end != digits + 4) {
        return false;
    }
    at += 4;
    if (unit >= 0xD800 && unit <= 0xDFFF) {
        return false;
    }
    if (out == nullptr) {
        return true;
    }
    if (unit < 0x80) {
        out->push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (unit >> 6)));
        out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (unit >> 12)));
        out->push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
    return true;
}

// The escape after a backslash at `at`, resolved into `out`.
template <class Out> bool escape(std::string_view text, size_t& at, Out* out)
{
    if (at >= text.size()) {
        return false;
    }
    const char c = text[at++];
    char plain = 0;
    switch (c) {
    case '"':
    case '/':
    case '\\':
        plain = c;
        break;
    case 'b':
        plain = '\b';
        break;
    case 'f':
        plain = '\f';
        break;
    case 'n':
        plain = '\n';
        break;
    case 'r':
        plain = '\r';
        break;
    case 't':
        plain = '\t';
        break;
    case 'u':
        return unicodeEscape(text, at, out);
    default:
        return false;
    }
    if (out != nullptr) {
        out->push_back(plain);
    }
    return true;
}

// The inside of a JSON text from `at` (right after its opening quotation
// mark) to its closing one, which `at` is left after, with its escapes
// resolved into `out` (append(const char*, size_t) and push_back(char); null:
// checked only). False when the text does not end, at an escape that JSON
// does not know and at an escaped surrogate: those are for the JSON reader.
template <class Out> bool unescapeText(std::string_view text, size_t& at, Out* out)
{
    for (;;) {
        const size_t start = at;
        at += unescapedRun(text.data() + at, text.size() - at);
        while (at < text.size() && text[at] != '"' && text[at] != '\\') {
            ++at;
        }
        if (out != nullptr) {
            out->append(text.data() + start, at - start);
        }
        if (at == text.size()) {
            return false;
        }
        if (text[at++] == '"') {
            return true;
        }
        if (!escape(text, at, out)) {
            return false;
        }
    }
}

} // namespace ZeroradaRudazazUdozar::JsonTextScan
