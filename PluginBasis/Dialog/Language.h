#pragma once

#include <cstdint>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The language of the catalogue texts; the values are the catalogue's
// language indexes.
enum class Language : int32_t {
    English = 0,
    German = 1,
    French = 2,
    Spanish = 3,
    Italian = 4,
};

// "de", "en", "fr", "es" and "it" in any letter case; English for every
// other code, the empty one included.
Language languageFromCode(std::string_view code);

} // namespace ZeroradaRudazazUdozar
