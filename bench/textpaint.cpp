// Painting 20 lines of dialog text: GuiTextDrawerImpl::drawText into an
// offscreen paint surface (glyphs cached by the window system) beside
// FreeType loading and rendering the same glyphs afresh for each line and
// blending them into a buffer of the same size.
#include "DrawnDialog/GuiDrawerImpl.h"
#include "DrawnDialog/GuiTextDrawerImpl.h"
#include "DrawnDialog/OffscreenDrawingContext.h"

#include "platform/GdiText.h"
#include "platform/WindowSystem.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::makeHeapObject;

namespace {

// The window, the offscreen surface and the FreeType buffer share this size. Twenty lines of 20
// pixels take 400 of the 480 rows, so no line falls off the bottom.
constexpr int32_t Width = 640;
constexpr int32_t Height = 480;
constexpr int32_t Lines = 20;
constexpr int32_t LineHeight = 20;
constexpr const char* FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Keep this text plain ASCII: the FreeType benchmark widens it byte by byte to UTF-16, which would
// garble multi-byte characters.
std::string lineText(int32_t n)
{
    return "Auftrag " + std::to_string(n) + ": Lastschrift an Erika Mustermann, 1.234,56 EUR";
}

// Window, surfaces, fonts and texts are set up before the timed loop, so an iteration holds
// nothing but the 20 drawText calls.
void BM_DrawTextLines(benchmark::State& state)
{
    Platform::registerWindowClass(
        Platform::WindowClass{u"zs-bench-text", Platform::defaultWindowProcedure, true});
    auto window = makeHeapObject<WinHandle>(Platform::createWindow(u"zs-bench-text", u"b",
                                                                   Platform::WindowStylePopup, 0, 0,
                                                                   Width, Height, nullptr),
                                            true);
    Platform::showWindow(window->get(), Platform::ShowShow);
    auto target = makeHeapObject<DrawingContext>(window, nullptr);
    auto offscreen = makeHeapObject<OffscreenDrawingContext>(target, Width, Height);
    auto drawer = makeHeapObject<GuiDrawerImpl>(offscreen);
    std::vector<SecurityApi::HeapObjectPtr<GuiTextDrawerImpl>> lines;
    for (int32_t n = 0; n < Lines; ++n) {
        // Every line keeps its own text drawer through all iterations, so what a drawer holds
        // after one drawText is there for the next.
        auto line =
            makeHeapObject<GuiTextDrawerImpl>(makeHeapObject<DrawingContext>(window, nullptr));
        line->ensureFont("DejaVu Sans", 0, 16);
        line->setText(lineText(n));
        lines.push_back(line);
    }
    for (auto _ : state) {
        for (int32_t n = 0; n < Lines; ++n) {
            lines[static_cast<size_t>(n)]->drawText(4, n * LineHeight, drawer, GuiColour{},
                                                    GuiColour{}, GuiColour{}, -1, -1);
        }
    }
}

void BM_FreeTypeUncachedLines(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face is opened only once the library is up, since || stops at the first failure. A
    // machine without the font file skips the benchmark instead of failing it.
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, FontFile, 0, &face) != 0) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    // The em size of a 16-pixel cell of DejaVu Sans.
    FT_Set_Pixel_Sizes(face, 0, 14);
    // Starts white and is not cleared between iterations. Later passes blend over darkened pixels,
    // but the arithmetic per pixel does not depend on the old value.
    std::vector<uint32_t> buffer(static_cast<size_t>(Width) * Height, 0xFFFFFF);
    std::vector<std::u16string> texts;
    for (int32_t n = 0; n < Lines; ++n) {
        const std::string text = lineText(n);
        texts.emplace_back(text.begin(), text.end());
    }
    for (auto _ : state) {
        for (int32_t n = 0; n < Lines; ++n) {
            int32_t pen = 4;
            const int32_t baseline = n * LineHeight + 13;
            for (const char16_t c : texts[static_cast<size_t>(n)]) {
                // Loads and rasterizes the glyph again for each character, which is the uncached
                // cost to be measured. A character that fails is left out and does not move the
                // pen.
                if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) {
                    continue;
                }
                // The face has one glyph slot that the next FT_Load_Char overwrites, so the bitmap
                // must be blended before then.
                const FT_GlyphSlot g = face->glyph;
                for (unsigned row = 0; row < g->bitmap.rows; ++row) {
                    for (unsigned column = 0; column < g->bitmap.width; ++column) {
                        const int32_t x = pen + g->bitmap_left + static_cast<int32_t>(column);
                        // bitmap_top counts upwards from the baseline while y grows downwards:
                        // with baseline 13 and bitmap_top 10, row 0 lands on y 3.
                        const int32_t y = baseline - g->bitmap_top + static_cast<int32_t>(row);
                        const unsigned coverage =
                            g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + column];
                        // Skips empty pixels and clips to the buffer; without the bounds a glyph
                        // reaching over an edge would write outside the vector or into a
                        // neighbouring row.
                        if (coverage != 0 && x >= 0 && y >= 0 && x < Width && y < Height) {
                            uint32_t& pixel = buffer[static_cast<size_t>(y) * Width + x];
                            const uint32_t under = pixel & 0xFF;
                            // Blends black over the grey below, with 127 added to round to the
                            // nearest value: 255 under coverage 128 gives 32512 / 255 = 127, and
                            // full coverage gives 0.
                            const uint32_t value = (under * (255 - coverage) + 127) / 255;
                            // The three channels stay equal, which is why reading the low byte
                            // alone is enough above.
                            pixel = value | (value << 8) | (value << 16);
                        }
                    }
                }
                // The advance is in 64ths of a pixel, and adding 32 rounds it: 620 (9.69 pixels)
                // becomes 652 >> 6 = 10.
                pen += static_cast<int32_t>((g->advance.x + 32) >> 6);
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    // The face goes first, because closing the library would free it as well.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

} // namespace

BENCHMARK(BM_DrawTextLines);
BENCHMARK(BM_FreeTypeUncachedLines);
BENCHMARK_MAIN();
