#pragma once

#include "platform/Gdi.h"
#include "platform/PrintDevice.h"

#include <cstdint>
#include <string>
#include <string_view>

// The GDI font and text calls on raster device contexts, over fontconfig
// and FreeType: fonts as GDI objects (selected with selectObject and
// deleted with deleteObject), their metrics, the extent of a text, the
// face in use and text output. fontconfig answers every request, so a font
// is always made; the face it used is what getTextFace tells. Widths are
// sums of whole-pixel advances without kerning, so what is measured is
// what is drawn.
namespace Platform {

// What GetTextMetrics gives.
struct TextMetrics {
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t externalLeading = 0;
    int32_t aveCharWidth = 0;
    int32_t maxCharWidth = 0;
    int32_t weight = 0;
    int32_t overhang = 0;
    int32_t digitizedAspectX = 96;
    int32_t digitizedAspectY = 96;
    uint8_t firstChar = 0x20;
    uint8_t lastChar = 0xFF;
    uint8_t defaultChar = 0x1F;
    uint8_t breakChar = 0x20;
    uint8_t italic = 0;
    uint8_t underlined = 0;
    uint8_t struckOut = 0;
    uint8_t pitchAndFamily = 0;
    uint8_t charSet = 0;
};

struct DeviceSize {
    int32_t cx = 0;
    int32_t cy = 0;

    friend bool operator==(const DeviceSize&, const DeviceSize&) = default;
};

// Pitch and family values of FontDescription::pitchAndFamily.
inline constexpr uint8_t FontFamilySwiss = 0x20;
inline constexpr uint8_t FontFamilyModern = 0x30;
inline constexpr uint8_t FontQualityProof = 2;

// The stock font of a fresh context.
inline constexpr int32_t StockSystemFont = 13;

// A positive height is the cell height (ascent + descent), a negative one
// the em height, 0 a default. An empty face asks for "sans-serif", or for
// "monospace" with FontPitchFixed. Null only when no font is installed.
GdiObject createFont(const FontDescription& description);

bool getTextMetrics(DeviceContext* deviceContext, TextMetrics& metrics);
bool getTextExtentPoint32(DeviceContext* deviceContext, std::u16string_view text, DeviceSize& size);
// The family of the selected font; false on failure.
bool getTextFace(DeviceContext* deviceContext, std::u16string& face);
// Draws the text with the top left corner of its cell at (x, y), or at
// the current position (then moved past the text) with TextAlignUpdateCp;
// with BackgroundOpaque the cell is filled with the background colour
// first.
bool textOut(DeviceContext* deviceContext, int32_t x, int32_t y, std::u16string_view text);

} // namespace Platform
