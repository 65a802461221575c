#pragma once

#include "Dialog/Optional.h"
#include "platform/RasterSurface.h"

#include <cstdint>
#include <string_view>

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

// A colour text: an optional "#", then six hexadecimal digits for red,
// green and blue; what follows the sixth digit is ignored. None for any
// other text.
Optional<GuiColour> parseColour(std::string_view text);

// The Euclidean distance of the two colours' channels.
double colourDistance(const GuiColour& a, const GuiColour& b);

} // namespace ZeroradaRudazazUdozar
