#pragma once

#include "platform/GdiText.h"
#include "platform/PrintDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Platform {

class FontFace;

// A font as made by createFont: the face fontconfig chose, scaled.
struct ResolvedFont {
    uint64_t id = 0; // unique per made font, the glyph cache's key
    std::shared_ptr<FontFace> face;
    std::u16string family;
    int32_t pixelsPerEm = 0;
    TextMetrics metrics;
};

// Fonts for the whole process, over fontconfig and FreeType. The engine
// lives in the font module (FontEngineModule.h), which is loaded at the
// first use, so a process that draws no text maps none of those libraries.
// Neither the FreeType library nor its faces may be used by two threads at
// once, and the glyph cache is shared, so every call takes the one lock.
class FontEngine {
public:
    // The engine of the font module, loaded at the first call; raises
    // FontEngineUnavailable when the module cannot be loaded.
    static FontEngine& instance();

    virtual ~FontEngine() = default;

    // Null when fontconfig finds no font at all.
    virtual std::shared_ptr<const ResolvedFont> resolve(const FontDescription& description) = 0;
    // The sum of the glyphs' whole-pixel advances.
    virtual int32_t width(const ResolvedFont& font, std::u16string_view text) = 0;
    // Calls `plot` with every covered pixel relative to the cell's top left
    // corner and its coverage (1 to 255); returns the width.
    virtual int32_t
    render(const ResolvedFont& font, std::u16string_view text,
           const std::function<void(int32_t x, int32_t y, uint8_t coverage)>& plot) = 0;

    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

protected:
    FontEngine() = default;
};

} // namespace Platform
