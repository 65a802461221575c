#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

} // namespace ZeroradaRudazazUdozar::JsonTextScan
