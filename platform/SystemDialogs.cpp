/*
 * Converts between UTF-16 text and the byte block the clipboard holds for it, low byte first.
 */
#include "platform/SystemDialogs.h"

namespace Platform {

std::string unicodeClipboardBlock(std::u16string_view text)
{
    std::string block;
    block.reserve(text.size() * 2 + 2);
    for (const char16_t unit : text) {
        block.push_back(static_cast<char>(unit & 0xFF));
        block.push_back(static_cast<char>(unit >> 8));
    }
    // The terminating zero unit: "A" gives the four bytes 41 00 00 00.
    block.append(2, '\0');
    return block;
}

std::u16string unicodeClipboardText(std::string_view block)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < block.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(block[i]) |
                                                static_cast<unsigned char>(block[i + 1]) << 8);
        // Whatever follows the first zero unit is ignored; a block without one is read to its end.
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    return text;
}

} // namespace Platform
