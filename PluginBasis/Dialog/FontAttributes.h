#pragma once

#include <string_view>

namespace ZeroradaRudazazUdozar {

// Font attributes that the look parameters can give a message.
struct FontAttributes {
    bool bold = false;
    bool semibold = false;
    bool medium = false;

    friend bool operator==(const FontAttributes&, const FontAttributes&) = default;
};

// The attributes of a comma list of BOLD, SEMIBOLD and MEDIUM in any letter
// case; other entries are passed over.
FontAttributes parseFontAttributes(std::string_view text);

} // namespace ZeroradaRudazazUdozar
