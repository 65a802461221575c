#pragma once

#include "platform/RasterSurface.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// A colour of the drawn dialog, each channel 0 to 255.
struct GuiColour {
    int16_t red = 0;
    int16_t green = 0;
    int16_t blue = 0;

    // The Windows colour: red + 256 x green + 65536 x blue, of the low byte
    // of each channel.
    Platform::ColourRef toColourRef() const noexcept
    {
        return Platform::rgbColour(static_cast<uint8_t>(red & 0xFF),
                                   static_cast<uint8_t>(green & 0xFF),
                                   static_cast<uint8_t>(blue & 0xFF));
    }

    friend bool operator==(const GuiColour&, const GuiColour&) = default;
};

} // namespace ZeroradaRudazazUdozar
