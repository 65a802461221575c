/*
 * Turns a font request into an open FreeType face with GDI-style metrics, then measures and
 * rasterises text with it. resolve asks fontconfig for the best file, opens or reuses its face,
 * scales design units to pixels and returns a ResolvedFont. width and render take that font, split
 * the UTF-16 text into code points and fetch each glyph through State::glyph, which loads it on
 * first use. One mutex guards this work, because the faces, the glyph cache and the font ids are
 * shared by all callers, and a FreeType face holds only one current size and glyph at a time.
 */
#include "engine/FreeTypeFontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace Platform {

// The FreeType library; it goes only after the last face made with it,
// whichever of the process's objects holds that face last.
class FreeTypeLibrary {
public:
    FreeTypeLibrary()
    {
        // A failed start leaves a null handle, which resolve tests before it asks fontconfig for
        // anything.
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
        }
    }
    ~FreeTypeLibrary()
    {
        if (library_ != nullptr) {
            FT_Done_FreeType(library_);
        }
    }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    FT_Library get() const noexcept { return library_; }

private:
    FT_Library library_ = nullptr;
};

// One FreeType face of a font file, shared by the fonts made on it.
class FontFace {
public:
    // Takes over `face`, which must be open and made with `library`; nothing else may close it.
    FontFace(std::shared_ptr<FreeTypeLibrary> library, FT_Face face)
        : library_(std::move(library)), face_(face)
    {
    }
    // The body runs before the members go, so the library is still held while the face is closed.
    ~FontFace() { FT_Done_Face(face_); }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FT_Face get() const noexcept { return face_; }

private:
    std::shared_ptr<FreeTypeLibrary> library_;
    FT_Face face_;
};

namespace {

// One rasterised glyph in whole pixels: left runs from the pen to the bitmap's first column, top
// from the baseline up to its first row. The coverage holds width * rows bytes without padding; it
// is empty for a blank glyph and for one that failed to load.
struct Glyph {
    int32_t advance = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t rows = 0;
    std::vector<uint8_t> coverage;
};

// Beyond this many glyphs the cache starts afresh.
constexpr size_t GlyphCacheLimit = 16384;

// UTF-16 to code points; an unpaired surrogate becomes U+FFFD.
std::vector<char32_t> codePoints(std::u16string_view text)
{
    std::vector<char32_t> result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A high surrogate counts only with a low one after it: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = U+1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            result.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                             (static_cast<char32_t>(text[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            result.push_back(0xFFFD);
        } else {
            result.push_back(unit);
        }
    }
    return result;
}

// Decodes UTF-8 to UTF-16 up to the terminating zero; `family` must not be null.
std::u16string familyText(const FcChar8* family)
{
    std::u16string result;
    const auto* p = reinterpret_cast<const unsigned char*>(family);
    // fontconfig's names are UTF-8; the families we meet are Latin.
    while (*p != 0) {
        char32_t c = *p++;
        if (c >= 0xC0) {
            const int extra = c >= 0xF0 ? 3 : (c >= 0xE0 ? 2 : 1);
            // Keeps the payload bits of the lead byte. C3 A9 has one extra byte: C3 & 1F = 3, then
            // (3 << 6) | 29 = E9.
            c &= 0x3F >> extra;
            // A sequence cut short ends here too, as the terminating zero is no continuation byte,
            // so the reading never passes the end.
            for (int k = 0; k < extra && (*p & 0xC0) == 0x80; ++k) {
                c = (c << 6) | (*p++ & 0x3F);
            }
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(c));
        }
    }
    return result;
}

// Goes through codePoints, so an unpaired surrogate comes out as the three bytes of U+FFFD and
// never as an encoded surrogate. U+00E9 takes the second branch and gives C3 A9.
std::string utf8Of(std::u16string_view text)
{
    std::string result;
    for (const char32_t c : codePoints(text)) {
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (c >> 6)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (c >> 12)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (c >> 18)));
            result.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

// unique_ptr skips its deleter for null, so a match that found nothing needs no care here.
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

} // namespace

struct FreeTypeFontEngine::State {
    std::mutex mutex;
    std::shared_ptr<FreeTypeLibrary> library = std::make_shared<FreeTypeLibrary>();
    // Keyed by file path and face index, since one collection file can hold several faces.
    std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>> faces;
    // Keyed by font id rather than by face, because fonts of different sizes share a face but not
    // their bitmaps.
    std::map<std::tuple<uint64_t, char32_t>, Glyph> glyphs;
    // Only counts up, so cached glyphs of one font are never taken for those of another.
    uint64_t nextFontId = 1;

    // Returns the cached glyph or loads it; the caller must hold the mutex. The reference lasts
    // only until the next call, which may empty the cache. A glyph that fails to load is cached as
    // well, with zero advance and no pixels, so it is not tried again at each use.
    const Glyph& glyph(const ResolvedFont& font, char32_t c)
    {
        const auto key = std::make_tuple(font.id, c);
        const auto found = glyphs.find(key);
        if (found != glyphs.end()) {
            return found->second;
        }
        if (glyphs.size() >= GlyphCacheLimit) {
            glyphs.clear();
        }
        Glyph g;
        FT_Face face = font.face->get();
        // The size is set before each load, because another font on the same face may have left
        // its own. A character the face lacks has index 0, which loads the font's missing-glyph
        // shape.
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(font.pixelsPerEm)) == 0 &&
            FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT) == 0) {
            // Advances come in 1/64 pixel and are rounded to the nearest: 608 is 9.5 pixels, and
            // (608 + 32) >> 6 = 10.
            g.advance = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
            // If only the rendering fails, the advance stays, so the text keeps its spacing.
            if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bitmap = face->glyph->bitmap;
                g.left = face->glyph->bitmap_left;
                g.top = face->glyph->bitmap_top;
                g.width = static_cast<int32_t>(bitmap.width);
                g.rows = static_cast<int32_t>(bitmap.rows);
                g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
                for (int32_t y = 0; y < g.rows; ++y) {
                    // Source rows lie `pitch` bytes apart, which can be more than the width; the
                    // copy packs them tightly, as render indexes them.
                    const unsigned char* source =
                        bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
                    std::copy(source, source + g.width,
                              g.coverage.begin() + static_cast<ptrdiff_t>(y) * g.width);
                }
            }
        }
        return glyphs.emplace(key, std::move(g)).first->second;
    }
};

FreeTypeFontEngine& FreeTypeFontEngine::instance()
{
    // Never destroyed: a page that a plug-in's worker is still building when
    // the process ends measures its text while the exit handlers run.
    static ProcessLifetime<FreeTypeFontEngine> engine;
    return engine.get();
}

FreeTypeFontEngine::FreeTypeFontEngine() : state_(std::make_unique<State>()) {}

// Defined here, where State is complete, as its unique_ptr needs to delete it.
FreeTypeFontEngine::~FreeTypeFontEngine() = default;

// Returns null when FreeType did not start, nothing matched or the file cannot be opened. Each
// success gets a new id, even for a repeated description, while the face is shared.
std::shared_ptr<const ResolvedFont> FreeTypeFontEngine::resolve(const FontDescription& description)
{
    std::lock_guard lock(state_->mutex);
    if (state_->library->get() == nullptr) {
        return nullptr;
    }
    const bool fixed = (description.pitchAndFamily & 0x03) == FontPitchFixed;
    const std::string family = description.faceName.empty()
                                   ? std::string(fixed ? "monospace" : "sans-serif")
                                   : utf8Of(description.faceName);
    Pattern request(FcPatternCreate());
    FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // A face that is not installed gives way to one of the asked pitch.
    FcPatternAddString(request.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(fixed ? "monospace" : "sans-serif"));
    const int32_t weight = description.weight > 0 ? description.weight : FontWeightNormal;
    FcPatternAddInteger(request.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(request.get(), FC_SLANT,
                        description.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(request.get(), FC_SCALABLE, FcTrue);
    // Both substitutions must come before the match: the first applies the configuration's aliases
    // and rules, the second fills in the properties still unset.
    FcConfigSubstitute(nullptr, request.get(), FcMatchPattern);
    FcDefaultSubstitute(request.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(nullptr, request.get(), &result));
    // Both strings belong to `match` and are valid only while it lives, so the path and the family
    // are copied below.
    FcChar8* file = nullptr;
    FcChar8* matchedFamily = nullptr;
    int index = 0;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetString(match.get(), FC_FAMILY, 0, &matchedFamily) != FcResultMatch) {
        return nullptr;
    }
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);

    const auto key = std::make_pair(std::string(reinterpret_cast<const char*>(file)), index);
    std::shared_ptr<FontFace>& face = state_->faces[key];
    if (!face) {
        FT_Face ftFace = nullptr;
        if (FT_New_Face(state_->library->get(), key.first.c_str(), index, &ftFace) != 0) {
            // Takes out the empty slot that the lookup has just made.
            state_->faces.erase(key);
            return nullptr;
        }
        face = std::make_shared<FontFace>(state_->library, ftFace);
    }
    FT_Face ft = face->get();
    const double unitsPerEm = ft->units_per_EM > 0 ? ft->units_per_EM : 2048;
    // Windows measures the cell with the OS/2 table's Windows ascent and
    // descent; other fonts give their own.
    double ascender = ft->ascender;
    double descender = -static_cast<double>(ft->descender);
    // The face's line height beyond its own ascender and descender; the latter is negative in
    // FreeType.
    double lineGap = ft->height - (ft->ascender - ft->descender);
    int32_t weightClass = weight;
    int32_t averageWidth = 0;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        os2 != nullptr && os2->version != 0xFFFF) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascender = os2->usWinAscent;
            descender = os2->usWinDescent;
        }
        weightClass = os2->usWeightClass;
        averageWidth = os2->xAvgCharWidth;
    }
    // Held to at least 1, as it divides below.
    const double cell = std::max(ascender + descender, 1.0);
    int32_t requested = description.height;
    if (requested == 0) {
        requested = 16;
    }
    // A positive height is that of the whole cell, a negative one that of the em. With 2048 units
    // per em and a cell of 1854 + 434 = 2288, height 16 gives 16 * 2048 / 2288 = 14.3 pixels,
    // while -16 gives 16.
    double em = requested > 0 ? requested * unitsPerEm / cell : -static_cast<double>(requested);
    em = std::clamp(em, 1.0, 2048.0);
    const double scale = em / unitsPerEm;

    auto font = std::make_shared<ResolvedFont>();
    font->id = state_->nextFontId++;
    font->face = face;
    font->family = familyText(matchedFamily);
    font->pixelsPerEm = static_cast<int32_t>(std::lround(em));
    TextMetrics& m = font->metrics;
    // Metrics scale with the unrounded em: in the example above 1854 units become 12.97, so the
    // ascent is 13.
    m.ascent = static_cast<int32_t>(std::lround(ascender * scale));
    m.height =
        requested > 0 ? requested : m.ascent + static_cast<int32_t>(std::lround(descender * scale));
    // Taken as the remainder, so that ascent and descent add up to the height whatever the
    // rounding: 16 - 13 = 3.
    m.descent = m.height - m.ascent;
    m.internalLeading = std::max(0, m.height - font->pixelsPerEm);
    // The part of the line gap that the cell has not already used up: a gap of 100 units with a
    // cell 50 units taller than the face's own extent leaves 50. A negative rest counts as none.
    m.externalLeading =
        std::max(0, static_cast<int32_t>(
                        std::lround((lineGap - (cell - (ft->ascender - ft->descender))) * scale)));
    m.aveCharWidth = static_cast<int32_t>(std::lround(averageWidth * scale));
    m.maxCharWidth = static_cast<int32_t>(std::lround(ft->max_advance_width * scale));
    m.weight = weightClass;
    m.italic = description.italic ? 1 : 0;
    m.underlined = description.underline ? 1 : 0;
    m.struckOut = description.strikeOut ? 1 : 0;
    m.charSet = description.charSet;
    // GDI sets the low bit for a variable pitch and marks outline fonts.
    const bool monospaced = FT_IS_FIXED_WIDTH(ft);
    // The family bits come from the request, the pitch from the face found: a requested 0x30 gives
    // 0x37 on a variable face and 0x36 on a fixed one.
    m.pitchAndFamily = static_cast<uint8_t>((description.pitchAndFamily & 0xF0) |
                                            (monospaced ? 0 : 1) | 0x04 | 0x02);
    return font;
}

// Sums the same rounded advances by which render moves its pen, so both return the same width for
// the same text.
int32_t FreeTypeFontEngine::width(const ResolvedFont& font, std::u16string_view text)
{
    if (!font.face) {
        return 0;
    }
    std::lock_guard lock(state_->mutex);
    int32_t total = 0;
    for (const char32_t c : codePoints(text)) {
        total += state_->glyph(font, c).advance;
    }
    return total;
}

// Reports pixels with the origin at the left end of the cell's top, y growing downwards. `plot`
// runs with the mutex held, so it must not call resolve, width or render on this engine.
int32_t
FreeTypeFontEngine::render(const ResolvedFont& font, std::u16string_view text,
                           const std::function<void(int32_t x, int32_t y, uint8_t coverage)>& plot)
{
    if (!font.face) {
        return 0;
    }
    std::lock_guard lock(state_->mutex);
    int32_t pen = 0;
    const int32_t baseline = font.metrics.ascent;
    for (const char32_t c : codePoints(text)) {
        const Glyph& g = state_->glyph(font, c);
        for (int32_t y = 0; y < g.rows; ++y) {
            for (int32_t x = 0; x < g.width; ++x) {
                const uint8_t coverage =
                    g.coverage[static_cast<size_t>(y) * static_cast<size_t>(g.width) +
                               static_cast<size_t>(x)];
                if (coverage != 0) {
                    // With an ascent of 13 and a top of 10 the first row lands at y = 3. A
                    // negative left bearing or a tall glyph can give coordinates below zero, which
                    // `plot` has to expect.
                    plot(pen + g.left + x, baseline - g.top + y, coverage);
                }
            }
        }
        pen += g.advance;
    }
    return pen;
}

} // namespace Platform
