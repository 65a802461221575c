#pragma once

namespace ZeroradaRudazazUdozar {

// Font attributes that the look parameters can give a message.
struct FontAttributes {
    bool bold = false;
    bool semibold = false;
    bool medium = false;

    friend bool operator==(const FontAttributes&, const FontAttributes&) = default;
};

} // namespace ZeroradaRudazazUdozar
