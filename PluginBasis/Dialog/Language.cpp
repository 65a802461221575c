/*
 * Maps a two-letter language code to the index of the catalogue's texts, with English as the
 * fallback.
 */
#include "Dialog/Language.h"

#include <cctype>
#include <string>

namespace ZeroradaRudazazUdozar {

Language languageFromCode(std::string_view code)
{
    std::string lower(code);
    for (char& c : lower) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char can have for bytes above 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The whole code has to match: "DE" is German, but "de-DE" matches none of the cases and ends
    // as English.
    if (lower == "de") {
        return Language::German;
    }
    if (lower == "en") {
        return Language::English;
    }
    if (lower == "fr") {
        return Language::French;
    }
    if (lower == "es") {
        return Language::Spanish;
    }
    if (lower == "it") {
        return Language::Italian;
    }
    return Language::English;
}

} // namespace ZeroradaRudazazUdozar
