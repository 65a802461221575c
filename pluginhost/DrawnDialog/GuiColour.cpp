/*
 * Turns colour texts into three channels and measures how far apart two colours are.
 */
#include "GuiColour.h"

#include <cmath>

namespace ZeroradaRudazazUdozar {

namespace {

// Letters of either case count; -1 marks a character that is no hexadecimal digit.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

Optional<GuiColour> parseColour(std::string_view text)
{
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    }
    if (text.size() < 6) {
        return std::nullopt;
    }
    int16_t channels[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // The high digit counts sixteen: "80" gives 8 * 16 + 0 = 128, and "FF" gives the largest
        // value, 255.
        channels[i] = static_cast<int16_t>(high * 16 + low);
    }
    return GuiColour{channels[0], channels[1], channels[2]};
}

double colourDistance(const GuiColour& a, const GuiColour& b)
{
    // The channels are promoted to int, so a difference may be negative; squaring removes the
    // sign.
    const int dr = a.red - b.red;
    const int dg = a.green - b.green;
    const int db = a.blue - b.blue;
    return std::sqrt(static_cast<double>(dr * dr + dg * dg + db * db));
}

} // namespace ZeroradaRudazazUdozar
