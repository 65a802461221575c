#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>

// The escapes "\uXXXX" of UTF-16 surrogates in a JSON text. The browser
// writes a surrogate without its partner as such an escape, and so does it
// for the half of a character that a chunk boundary cut off.
namespace ZeroradaRudazazUdozar::SurrogateEscapes {

// The UTF-16 unit of the escape "\uXXXX" at `at`, or -1 when there is none.
inline int32_t escapedUnit(std::string_view text, size_t at) noexcept
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') {
        return -1;
    }
    uint16_t unit = 0;
    const char* const digits = text.data() + at + 2;
    const auto [end, error] = std::from_chars(digits, digits + 4, unit, 16);
    return error == std::errc() && end == digits + 4 ? unit : -1;
}

inline bool isHighSurrogate(int32_t unit) noexcept
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

inline bool isLowSurrogate(int32_t unit) noexcept
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Where, from `from` on, the next escape of a surrogate without its partner
// begins; npos when there is none. Other escapes are skipped whole, so an
// escaped backslash followed by "u" is no escape.
inline size_t findUnpaired(std::string_view text, size_t from) noexcept
{
    for (size_t at = text.find('\\', from); at != std::string_view::npos;
         at = text.find('\\', at)) {
        const int32_t unit = escapedUnit(text, at);
        if (unit < 0) {
            at += 2;
        } else if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(text, at + 6))) {
            at += 12;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            return at;
        } else {
            at += 6;
        }
    }
    return std::string_view::npos;
}

} // namespace ZeroradaRudazazUdozar::SurrogateEscapes
