#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// Character counting of the summary columns: a character is a byte that is
// no UTF-8 continuation byte (0x80 to 0xBF) with the continuation bytes that
// follow it. Nothing is validated, so any byte string can be measured.

// The number of characters that start within the first `limit` bytes.
size_t countUtf8Characters(std::string_view text, size_t limit);
// The start of the character after the one at `position`; the position
// itself when it is at or beyond the end.
size_t nextUtf8Character(std::string_view text, size_t position);
// Appends `fill` until the text has `width` characters; a longer text is
// left as it is.
void padUtf8Right(std::string& text, size_t width, char fill);

} // namespace ZeroradaRudazazUdozar
