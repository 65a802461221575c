#include "SeccosCard/SecoderDisplayText.h"

#include "Common/Text/StringFunctions.h"

#include <array>
#include <cstddef>

namespace SecurityApi {

namespace {

constexpr size_t kPositions = 12;
using CharacterList = std::array<unsigned char, kPositions>;

// Matched by position: what the display shows differently from ASCII, the
// national character that a display text may carry there, and how German
// and English texts of the Secoder read each display form.
constexpr CharacterList kDisplayForms = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D,
                                         0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};
constexpr CharacterList kNationalCharacters = {0x23, 0x80, 0x40, 0xC4, 0xD6, 0xDC,
                                               0xA3, 0x60, 0xE4, 0xF6, 0xFC, 0xDF};
constexpr CharacterList kGermanReadings = {0x23, 0x24, 0xA7, 0xC4, 0xD6, 0xDC,
                                           0x5E, 0x60, 0xE4, 0xF6, 0xFC, 0xDF};
constexpr CharacterList kEnglishReadings = {0xA3, 0x24, 0x40, 0x5B, 0x5C, 0x5D,
                                            0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};

// The position of the byte in the list, or kPositions.
size_t positionIn(const CharacterList& list, unsigned char byte)
{
    for (size_t i = 0; i < kPositions; ++i) {
        if (list[i] == byte) {
            return i;
        }
    }
    return kPositions;
}

// Each byte of `from` replaced by the byte at its position in `to`.
std::string mapped(std::string_view text, const CharacterList& from, const CharacterList& to)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const size_t position = positionIn(from, static_cast<unsigned char>(c));
        out.push_back(position < kPositions ? static_cast<char>(to[position]) : c);
    }
    return out;
}

} // namespace

bool isSecoderDisplayText(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (positionIn(kNationalCharacters, byte) < kPositions) {
            continue;
        }
        if (byte < 32 || byte > 126 || positionIn(kDisplayForms, byte) < kPositions) {
            return false;
        }
    }
    return true;
}

namespace SecoderDisplayText {

std::string toDisplayForm(std::string_view text)
{
    return mapped(text, kNationalCharacters, kDisplayForms);
}

std::string fromDisplayForm(std::string_view text, std::string_view language)
{
    const std::string upper = toUpperCase(std::string(language));
    if (upper == "DE") {
        return mapped(text, kDisplayForms, kGermanReadings);
    }
    if (upper == "EN") {
        return mapped(text, kDisplayForms, kEnglishReadings);
    }
    return std::string(text);
}

} // namespace SecoderDisplayText

} // namespace SecurityApi
