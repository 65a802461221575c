/*
 * Measures and pads UTF-8 text by counted characters instead of bytes, with nextUtf8Character as
 * the single stepping rule.
 */
#include "Upload/Utf8Characters.h"

namespace ZeroradaRudazazUdozar {

namespace {

bool isContinuationByte(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x80 && value <= 0xBF;
}

} // namespace

size_t countUtf8Characters(std::string_view text, size_t limit)
{
    size_t count = 0;
    // The limit applies to where a character starts: for the bytes 61 C3 A9 and limit 2 the second
    // character starts at 1, so the count is 2.
    for (size_t position = 0; position < text.size() && position < limit;
         position = nextUtf8Character(text, position)) {
        ++count;
    }
    return count;
}

size_t nextUtf8Character(std::string_view text, size_t position)
{
    if (position >= text.size()) {
        return position;
    }
    ++position;
    while (position < text.size() && isContinuationByte(text[position])) {
        ++position;
    }
    return position;
}

void padUtf8Right(std::string& text, size_t width, char fill)
{
    const size_t count = countUtf8Characters(text, text.size());
    // Both values are unsigned, so width - count is formed only when it cannot wrap around.
    if (count < width) {
        text.append(width - count, fill);
    }
}

} // namespace ZeroradaRudazazUdozar
