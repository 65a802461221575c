/*
 * Implements the GDI-style drawing calls over raster surfaces held in memory. Pens, brushes,
 * bitmaps, regions and fonts are handles into one process-wide table, which also owns the device
 * contexts and is guarded by one mutex. A drawing call looks up its context, copies the value of
 * the object it was given, and draws after the table is unlocked. Selecting an object copies its
 * colour, font or surface into the context next to the handle. The mutex is not recursive, so code
 * holding it must not call valueOf, addObject or findRasterDeviceContext.
 */
#include "platform/Gdi.h"

#include "platform/FontEngine.h"
#include "platform/GdiTable.h"
#include "platform/GdiText.h"
#include "platform/ProcessLifetime.h"
#include "platform/WindowSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <variant>
#include <vector>

namespace Platform {

namespace {

// The longest side in pixels of a created bitmap. It also bounds the target of
// gdiplusDrawScaledPixels, whose buffer thus holds at most 16384 x 16384 = 268,435,456 pixels.
constexpr int32_t MaximumBitmapSide = 16384;

// The null pen and the DC pen both have no colour; dcPen tells them apart, which is why
// selectObject copies both fields into the context.
struct Pen {
    std::optional<ColourRef> colour;
    bool dcPen = false;
};
// With a colour the brush paints it. With dcBrush set, fillRect takes the context's own brush
// colour at the time of the fill. With neither it is the null brush, which paints nothing.
struct Brush {
    std::optional<ColourRef> colour;
    bool dcBrush = false;
};
// The surface is shared, so copies of this value refer to the same pixels. It is empty only for
// the stock monochrome bitmap.
struct Bitmap {
    std::shared_ptr<RasterSurface> surface;
};
struct Region {
    RectRegion area;
};
struct Font {
    std::shared_ptr<const ResolvedFont> font;
};
using GdiValue = std::variant<Pen, Brush, Bitmap, Region, Font>;

// Stock objects have fixed handles below those of made objects.
constexpr uintptr_t StockBase = 0x1000;
// Index 21 gives the handle 0x1000 + 4 x 21 = 0x1054; dividing by the step in stockValue gives the
// index back.
constexpr uintptr_t StockStep = 4;
constexpr int32_t StockMonochromeBitmap = 21; // a memory context's first bitmap

// The mutex guards every other member. The table owns the contexts, while bitmap surfaces and
// fonts are shared with the contexts they are selected into.
struct GdiTableData {
    std::mutex mutex;
    std::map<uintptr_t, GdiValue> objects;
    // Starts above the stock range and only grows, so a deleted object's handle is not given to a
    // later object.
    uintptr_t nextId = 0x20000;
    std::map<DeviceContext*, std::unique_ptr<RasterDeviceContext>> contexts;
    std::set<GdiplusToken> gdiplusTokens;
    GdiplusToken nextGdiplusToken = 1;
};

GdiTableData& data()
{
    static ProcessLifetime<GdiTableData> instance;
    return instance.get();
}

uintptr_t idOf(GdiObject object)
{
    return reinterpret_cast<uintptr_t>(object);
}

GdiObject stockHandle(int32_t index)
{
    return reinterpret_cast<GdiObject>(StockBase + StockStep * static_cast<uintptr_t>(index));
}

// Covers 32 slots, 0x1000 up to but not including 0x1080, whether or not an index is in use.
// stockValue decides which of them are real objects.
bool isStock(GdiObject object)
{
    return idOf(object) >= StockBase && idOf(object) < StockBase + StockStep * 32;
}

// Builds the value from the handle alone, without the table or its lock. A handle between two
// steps, such as 0x1002, or an index with no case gives none.
std::optional<GdiValue> stockValue(GdiObject object)
{
    if (!isStock(object) || (idOf(object) - StockBase) % StockStep != 0) {
        return std::nullopt;
    }
    switch (static_cast<int32_t>((idOf(object) - StockBase) / StockStep)) {
    case StockWhiteBrush:
        return Brush{rgbColour(255, 255, 255)};
    case StockBlackBrush:
        return Brush{rgbColour(0, 0, 0)};
    case StockNullBrush:
        return Brush{};
    case StockWhitePen:
        return Pen{rgbColour(255, 255, 255)};
    case StockBlackPen:
        return Pen{rgbColour(0, 0, 0)};
    case StockNullPen:
        return Pen{};
    case StockDcBrush:
        return Brush{std::nullopt, true};
    case StockDcPen:
        return Pen{std::nullopt, true};
    case StockMonochromeBitmap:
        return Bitmap{};
    case StockSystemFont:
        return Font{};
    default:
        return std::nullopt;
    }
}

GdiObject addObject(GdiValue value)
{
    GdiTableData& d = data();
    std::lock_guard lock(d.mutex);
    const uintptr_t id = d.nextId;
    d.nextId += 4;
    d.objects.emplace(id, std::move(value));
    return reinterpret_cast<GdiObject>(id);
}

// A copy of the object's value; none (and the error set) for no object.
std::optional<GdiValue> valueOf(GdiObject object)
{
    // Stock objects are not in the table, so they have to be tried first; otherwise their handles
    // would be reported as invalid.
    if (std::optional<GdiValue> stock = stockValue(object)) {
        return stock;
    }
    GdiTableData& d = data();
    std::lock_guard lock(d.mutex);
    const auto it = d.objects.find(idOf(object));
    if (it == d.objects.end()) {
        setLastWindowError(WindowErrorInvalidHandle);
        return std::nullopt;
    }
    // Copied while the lock is held, so the caller can go on using the value even if another
    // thread deletes the object.
    return it->second;
}

void invalidParameter()
{
    setLastWindowError(WindowErrorInvalidParameter);
}

} // namespace

// One surface of ScreenWidth x ScreenHeight pixels, made at the first call; every caller gets the
// same one.
const std::shared_ptr<RasterSurface>& screenSurface()
{
    static ProcessLifetime<const std::shared_ptr<RasterSurface>> screen(
        std::make_shared<RasterSurface>(ScreenWidth, ScreenHeight));
    return screen.get();
}

// Takes ownership and returns the context's address, which serves as its handle from then on. The
// colours set here must match what stockValue gives for the same stock handles, because
// selectObject is not run for these first objects.
DeviceContext* addDeviceContext(std::unique_ptr<RasterDeviceContext> context)
{
    context->pen = stockHandle(StockBlackPen);
    context->penColour = rgbColour(0, 0, 0);
    context->brush = stockHandle(StockWhiteBrush);
    context->brushColour = rgbColour(255, 255, 255);
    context->fontHandle = stockHandle(StockSystemFont);
    // Only a memory context has a bitmap handle. It starts with the stock one, so the first
    // selectObject of a bitmap has something to return and the caller can put it back later.
    context->bitmap = context->isMemory() ? stockHandle(StockMonochromeBitmap) : nullptr;
    GdiTableData& d = data();
    std::lock_guard lock(d.mutex);
    DeviceContext* key = context.get();
    d.contexts.emplace(key, std::move(context));
    return key;
}

// The returned pointer is used without the table's lock and stays valid only until the context is
// removed, so a context must not be deleted while another call is using it.
RasterDeviceContext* findRasterDeviceContext(DeviceContext* deviceContext)
{
    GdiTableData& d = data();
    std::lock_guard lock(d.mutex);
    const auto it = d.contexts.find(deviceContext);
    if (it == d.contexts.end()) {
        setLastWindowError(WindowErrorInvalidHandle);
        return nullptr;
    }
    return it->second.get();
}

// The caller states which kind it means to remove. A context of the other kind is left alone and
// reported as an invalid handle, so deleteDc cannot remove a context that is not a memory context.
bool removeDeviceContext(DeviceContext* deviceContext, bool memory)
{
    // Declared before the lock so that it is destroyed after it: the context's destructor then
    // runs with the table unlocked.
    std::unique_ptr<RasterDeviceContext> removed;
    GdiTableData& d = data();
    std::lock_guard lock(d.mutex);
    const auto it = d.contexts.find(deviceContext);
    if (it == d.contexts.end() || it->second->isMemory() != memory) {
        setLastWindowError(WindowErrorInvalidHandle);
        return false;
    }
    removed = std::move(it->second);
    d.contexts.erase(it);
    return true;
}

// Gives null for a negative or unused index, without setting an error. The monochrome bitmap is
// withheld too; callers meet that handle only as the previous object when they select a bitmap
// into a memory context.
GdiObject getStockObject(int32_t index)
{
    const GdiObject handle = stockHandle(index);
    return index >= 0 && index != StockMonochromeBitmap && stockValue(handle) ? handle : nullptr;
}

GdiObject createSolidBrush(ColourRef colour)
{
    // Keeps the low 24 bits, the three colour channels; the top byte is dropped here as in the
    // other colour setters, so 0xFF112233 is kept as 0x112233.
    return addObject(Brush{colour & 0xFFFFFF});
}

GdiObject createSolidPen(ColourRef colour)
{
    return addObject(Pen{colour & 0xFFFFFF});
}

// The first call may load the font module, and FontEngineUnavailable passes through to the caller
// if that fails. Null with an error set means that no font was found.
GdiObject createFont(const FontDescription& description)
{
    std::shared_ptr<const ResolvedFont> font = FontEngine::instance().resolve(description);
    if (!font) {
        setLastWindowError(WindowErrorNotSupported);
        return nullptr;
    }
    return addObject(Font{std::move(font)});
}

// The kind of the object decides which slot of the context it fills. The result is the handle that
// was in that slot, for the caller to select again when done; on failure it is null and the
// context is unchanged.
GdiObject selectObject(DeviceContext* deviceContext, GdiObject object)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return nullptr;
    }
    const std::optional<GdiValue> value = valueOf(object);
    if (!value) {
        return nullptr;
    }
    if (const Pen* pen = std::get_if<Pen>(&*value)) {
        dc->penColour = pen->colour;
        dc->penIsDcPen = pen->dcPen;
        return std::exchange(dc->pen, object);
    }
    if (const Brush* brush = std::get_if<Brush>(&*value)) {
        dc->brushColour = brush->colour;
        dc->brushIsDcBrush = brush->dcBrush;
        return std::exchange(dc->brush, object);
    }
    if (const Font* font = std::get_if<Font>(&*value)) {
        // The context shares the font from here on, so deleting the font object does not take it
        // away from the context. The stock system font leaves this pointer null.
        dc->currentFont = font->font;
        return std::exchange(dc->fontHandle, object);
    }
    if (const Bitmap* bitmap = std::get_if<Bitmap>(&*value)) {
        if (!dc->isMemory()) {
            invalidParameter();
            return nullptr;
        }
        // The stock bitmap has no surface of its own, so each selection of it gets a new 1 x 1
        // surface. That also releases the context's hold on the bitmap selected before.
        dc->selectSurface(bitmap->surface ? bitmap->surface
                                          : std::make_shared<RasterSurface>(1, 1));
        return std::exchange(dc->bitmap, object);
    }
    // Regions are selected with selectClipRegion.
    invalidParameter();
    return nullptr;
}

// Returns false without an error for a stock handle and for a bitmap still selected. Other kinds
// may be deleted while selected, since the context holds its own copy of the colour or its own
// share of the font.
bool deleteObject(GdiObject object)
{
    if (isStock(object)) {
        return false;
    }
    GdiTableData& d = data();
    std::lock_guard lock(d.mutex);
    const auto it = d.objects.find(idOf(object));
    if (it == d.objects.end()) {
        setLastWindowError(WindowErrorInvalidHandle);
        return false;
    }
    // The context list is searched under the same lock that guards the erase. A bitmap is free
    // again once another one has been selected in its place or its memory context has been
    // deleted.
    if (std::get_if<Bitmap>(&it->second) != nullptr) {
        for (const auto& [key, context] : d.contexts) {
            if (context->bitmap == object) {
                return false; // still selected
            }
        }
    }
    d.objects.erase(it);
    return true;
}

// Returns the colour that was set before. It is kept apart from the selected pen, so it can be set
// before or after the DC pen is selected. ColourInvalid means an unknown context, as in the three
// setters below.
ColourRef setDcPenColour(DeviceContext* deviceContext, ColourRef colour)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    return dc != nullptr ? std::exchange(dc->dcPenColour, colour & 0xFFFFFF) : ColourInvalid;
}

ColourRef setDcBrushColour(DeviceContext* deviceContext, ColourRef colour)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    return dc != nullptr ? std::exchange(dc->dcBrushColour, colour & 0xFFFFFF) : ColourInvalid;
}

ColourRef setTextColour(DeviceContext* deviceContext, ColourRef colour)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    return dc != nullptr ? std::exchange(dc->textColour, colour & 0xFFFFFF) : ColourInvalid;
}

ColourRef setBackgroundColour(DeviceContext* deviceContext, ColourRef colour)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    return dc != nullptr ? std::exchange(dc->backgroundColour, colour & 0xFFFFFF) : ColourInvalid;
}

uint32_t setTextAlign(DeviceContext* deviceContext, uint32_t align)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    return dc != nullptr ? std::exchange(dc->textAlign, align) : TextAlignInvalid;
}

bool fillRect(DeviceContext* deviceContext, const DeviceRect& rect, GdiObject brush)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return false;
    }
    const std::optional<GdiValue> value = valueOf(brush);
    const Brush* b = value ? std::get_if<Brush>(&*value) : nullptr;
    if (b == nullptr) {
        // valueOf has set this error for an unknown handle already; here it also covers a handle
        // of another kind, such as a pen.
        setLastWindowError(WindowErrorInvalidHandle);
        return false;
    }
    // The DC brush colour is read at each fill, so a change made after the brush was selected or
    // passed still counts. No colour means the null brush, and the call succeeds without painting.
    const std::optional<ColourRef> colour = b->dcBrush ? dc->dcBrushColour : b->colour;
    if (colour) {
        dc->fillRect(rect, *colour);
    }
    return true;
}

bool moveTo(DeviceContext* deviceContext, int32_t x, int32_t y, DevicePoint* previous)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return false;
    }
    if (previous != nullptr) {
        *previous = dc->position();
    }
    dc->moveTo(x, y);
    return true;
}

bool getCurrentPosition(DeviceContext* deviceContext, DevicePoint& position)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return false;
    }
    position = dc->position();
    return true;
}

bool lineTo(DeviceContext* deviceContext, int32_t x, int32_t y)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return false;
    }
    dc->lineTo(x, y);
    return true;
}

bool polygon(DeviceContext* deviceContext, const DevicePoint* points, int32_t count)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return false;
    }
    if (points == nullptr || count < 2) {
        invalidParameter();
        return false;
    }
    dc->polygon(points, count);
    return true;
}

// Returns the colour as written, without its top byte, or ColourInvalid when the context is
// unknown or refuses the pixel.
ColourRef setPixel(DeviceContext* deviceContext, int32_t x, int32_t y, ColourRef colour)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr || !dc->setPixel(x, y, colour & 0xFFFFFF)) {
        return ColourInvalid;
    }
    return colour & 0xFFFFFF;
}

ColourRef getPixel(DeviceContext* deviceContext, int32_t x, int32_t y)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    return dc != nullptr ? dc->getPixel(x, y) : ColourInvalid;
}

// Null is accepted and asks for no particular model; a context that is given only has to exist, as
// nothing is taken from it. The new context starts with a 1 x 1 surface, so a bitmap must be
// selected before larger drawings.
DeviceContext* createCompatibleDc(DeviceContext* deviceContext)
{
    if (deviceContext != nullptr && findRasterDeviceContext(deviceContext) == nullptr) {
        return nullptr;
    }
    auto surface = std::make_shared<RasterSurface>(1, 1);
    RectRegion all(DeviceRect{0, 0, 1, 1});
    return addDeviceContext(
        std::make_unique<RasterDeviceContext>(std::move(surface), DevicePoint{}, all, true));
}

bool deleteDc(DeviceContext* deviceContext)
{
    return removeDeviceContext(deviceContext, true);
}

// The context only has to exist; the bitmap's format does not depend on it. Both sides must be
// from 1 to MaximumBitmapSide.
GdiObject createCompatibleBitmap(DeviceContext* deviceContext, int32_t width, int32_t height)
{
    if (findRasterDeviceContext(deviceContext) == nullptr) {
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width > MaximumBitmapSide || height > MaximumBitmapSide) {
        invalidParameter();
        return nullptr;
    }
    return addObject(Bitmap{std::make_shared<RasterSurface>(width, height)});
}

// Fails for the stock monochrome bitmap as well, which has no surface to measure; width and height
// are then left as they were.
bool getBitmapSize(GdiObject bitmap, int32_t& width, int32_t& height)
{
    const std::optional<GdiValue> value = valueOf(bitmap);
    const Bitmap* b = value ? std::get_if<Bitmap>(&*value) : nullptr;
    if (b == nullptr || !b->surface) {
        return false;
    }
    width = b->surface->width();
    height = b->surface->height();
    return true;
}

// Copies rows of a 24 or 32 bit uncompressed image into the bitmap. `bits` points at row `start`,
// not at row 0, and `lines` is how many rows are there. The result is the number of rows taken, 0
// on failure.
int32_t setDiBits(DeviceContext* deviceContext, GdiObject bitmap, uint32_t start, uint32_t lines,
                  const void* bits, const BitmapInfoHeader& header, uint32_t usage)
{
    if (deviceContext != nullptr && findRasterDeviceContext(deviceContext) == nullptr) {
        return 0;
    }
    const std::optional<GdiValue> value = valueOf(bitmap);
    const Bitmap* b = value ? std::get_if<Bitmap>(&*value) : nullptr;
    if (b == nullptr || !b->surface) {
        setLastWindowError(WindowErrorInvalidHandle);
        return 0;
    }
    // INT32_MIN is refused because its positive counterpart does not fit in 32 bits. A negative
    // height is otherwise valid and means that the rows come top first.
    if (bits == nullptr || header.size < 40 || header.width <= 0 || header.height == 0 ||
        header.height == INT32_MIN || header.planes != 1 ||
        (header.bitCount != 24 && header.bitCount != 32) ||
        header.compression != BitmapCompressionRgb || usage != DibRgbColours) {
        invalidParameter();
        return 0;
    }
    const bool topDown = header.height < 0;
    const int64_t rows = topDown ? -static_cast<int64_t>(header.height) : header.height;
    const size_t bytesPerPixel = header.bitCount / 8;
    // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes of which 9 hold pixels.
    const size_t stride = (static_cast<size_t>(header.width) * header.bitCount + 31) / 32 * 4;
    if (start >= rows) {
        return 0;
    }
    const int64_t count = std::min<int64_t>(lines, rows - start);
    RasterSurface& surface = *b->surface;
    // Held for the whole copy, because the surface may be selected into a context that another
    // thread draws on. The table's lock has been released by now.
    std::lock_guard lock(surface.mutex());
    const int32_t columns = std::min(header.width, surface.width());
    for (int64_t i = 0; i < count; ++i) {
        // Row `start + i` of the given rows: counted from the top for
        // top-down rows, from the bottom otherwise.
        const int64_t scan = static_cast<int64_t>(start) + i;
        // For 10 bottom-up rows, scan 0 goes to y = 9 and scan 9 to y = 0.
        const int64_t y = topDown ? scan : rows - 1 - scan;
        // The image may be taller than the bitmap. Such rows are skipped but still count in the
        // result, and their source bytes are still stepped over through `i`.
        if (y < 0 || y >= surface.height()) {
            continue;
        }
        const auto* source = static_cast<const uint8_t*>(bits) + static_cast<size_t>(i) * stride;
        ColourRef* target = surface.row(static_cast<int32_t>(y));
        for (int32_t x = 0; x < columns; ++x) {
            const uint8_t* p = source + static_cast<size_t>(x) * bytesPerPixel;
            // The bytes lie in the order blue, green, red; the fourth byte of a 32-bit pixel is
            // ignored.
            target[x] = rgbColour(p[2], p[1], p[0]);
        }
    }
    return static_cast<int32_t>(count);
}

// Supports plain copying only; another operation code is refused before a pixel is touched. Both
// contexts must exist, and they may be the same one.
bool bitBlt(DeviceContext* target, int32_t x, int32_t y, int32_t width, int32_t height,
            DeviceContext* source, int32_t sourceX, int32_t sourceY, uint32_t operation)
{
    RasterDeviceContext* to = findRasterDeviceContext(target);
    RasterDeviceContext* from = findRasterDeviceContext(source);
    if (to == nullptr || from == nullptr) {
        return false;
    }
    if (operation != RasterSourceCopy) {
        invalidParameter();
        return false;
    }
    return to->bitBlt(x, y, width, height, *from, sourceX, sourceY);
}

// `stride` counts pixels, not bytes, from one row to the next, so it may not be less than `width`.
bool drawScaledPixels(DeviceContext* deviceContext, const DeviceRect& target,
                      const ColourRef* pixels, int32_t width, int32_t height, int32_t stride)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return false;
    }
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width) {
        invalidParameter();
        return false;
    }
    dc->drawScaled(target, pixels, width, height, stride);
    return true;
}

// Each successful call adds a token of its own, counted up from 1. Drawing through
// gdiplusDrawScaledPixels is possible as long as at least one token is left, so users can start
// and shut down independently.
int32_t gdiplusStartup(GdiplusToken& token, const GdiplusStartupInput& input)
{
    if (input.version != 1) {
        return GdiplusUnsupportedVersion;
    }
    GdiTableData& d = data();
    const std::lock_guard lock(d.mutex);
    token = d.nextGdiplusToken++;
    d.gdiplusTokens.insert(token);
    return GdiplusOk;
}

void gdiplusShutdown(GdiplusToken token)
{
    GdiTableData& d = data();
    const std::lock_guard lock(d.mutex);
    // Erasing an unknown or already erased token does nothing, so a repeated shutdown does not end
    // another user's session.
    d.gdiplusTokens.erase(token);
}

int32_t gdiplusTokenCount()
{
    GdiTableData& d = data();
    const std::lock_guard lock(d.mutex);
    return static_cast<int32_t>(d.gdiplusTokens.size());
}

// Computes the scaled image in a buffer, blended with what the context shows now, and then draws
// that buffer at its own size, so no second scaling takes place. Errors come back as status codes.
int32_t gdiplusDrawScaledPixels(DeviceContext* deviceContext, const DeviceRect& target,
                                const ColourRef* pixels, int32_t width, int32_t height,
                                int32_t stride)
{
    if (gdiplusTokenCount() == 0) {
        return GdiplusNotInitialized;
    }
    const int32_t targetWidth = target.right - target.left;
    const int32_t targetHeight = target.bottom - target.top;
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width || targetWidth <= 0 ||
        targetHeight <= 0 || targetWidth > MaximumBitmapSide || targetHeight > MaximumBitmapSide) {
        return GdiplusInvalidParameter;
    }
    // GDI+'s default: target pixel (i, j) samples the source bilinearly at
    // (i, j) x the scale; beyond the last row and column the source is
    // transparent, so the far edges blend with what lies below.
    const double scaleX = static_cast<double>(width) / targetWidth;
    const double scaleY = static_cast<double>(height) / targetHeight;
    std::vector<ColourRef> result(static_cast<size_t>(targetWidth) *
                                  static_cast<size_t>(targetHeight));
    for (int32_t row = 0; row < targetHeight; ++row) {
        const double fy = row * scaleY;
        const int32_t y0 = static_cast<int32_t>(fy);
        const double wy = fy - y0;
        for (int32_t column = 0; column < targetWidth; ++column) {
            // Going from 2 source columns to 4 target columns the scale is 0.5: column 1 gives fx
            // = 0.5, an even mix of source columns 0 and 1, and column 3 gives fx = 1.5, half of
            // column 1 and half of the missing column 2.
            const double fx = column * scaleX;
            const int32_t x0 = static_cast<int32_t>(fx);
            const double wx = fx - x0;
            double channels[3] = {0, 0, 0};
            double coverage = 0;
            const auto add = [&](int32_t sx, int32_t sy, double weight) {
                // A neighbour outside the source adds neither colour nor coverage, so coverage
                // falls below 1 there. This test also keeps the read inside `pixels`, as x0 + 1
                // and y0 + 1 can be one past the end.
                if (weight <= 0 || sx >= width || sy >= height) {
                    return;
                }
                const ColourRef c = pixels[static_cast<size_t>(sy) * static_cast<size_t>(stride) +
                                           static_cast<size_t>(sx)];
                channels[0] += redOf(c) * weight;
                channels[1] += greenOf(c) * weight;
                channels[2] += blueOf(c) * weight;
                coverage += weight;
            };
            add(x0, y0, (1 - wx) * (1 - wy));
            add(x0 + 1, y0, wx * (1 - wy));
            add(x0, y0 + 1, (1 - wx) * wy);
            add(x0 + 1, y0 + 1, wx * wy);
            ColourRef below = getPixel(deviceContext, target.left + column, target.top + row);
            // A pixel that cannot be read counts as black. An unknown context also ends up here
            // for each pixel, and the final drawScaledPixels then reports the failure.
            if (below == ColourInvalid) {
                below = 0;
            }
            // The channel sums are already weighted, so only the uncovered share of the lower
            // pixel is added. With a source value of 200 at coverage 0.5 over 40 this gives 100 +
            // 0.5 x 40 = 120.
            const auto mix = [&](double value, uint8_t under) {
                return static_cast<uint8_t>(
                    std::clamp(std::lround(value + (1 - coverage) * under), 0L, 255L));
            };
            result[static_cast<size_t>(row) * static_cast<size_t>(targetWidth) +
                   static_cast<size_t>(column)] =
                rgbColour(mix(channels[0], redOf(below)), mix(channels[1], greenOf(below)),
                          mix(channels[2], blueOf(below)));
        }
    }
    return drawScaledPixels(deviceContext, target, result.data(), targetWidth, targetHeight,
                            targetWidth)
               ? GdiplusOk
               : GdiplusInvalidParameter;
}

GdiObject createRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // GDI orders the corners.
    return addObject(Region{RectRegion(DeviceRect{std::min(left, right), std::min(top, bottom),
                                                  std::max(left, right), std::max(top, bottom)})});
}

// Fills `box` and returns the kind of the region. For a handle that is no region it returns
// RegionError and leaves `box` unchanged.
int32_t getRegionBox(GdiObject region, DeviceRect& box)
{
    const std::optional<GdiValue> value = valueOf(region);
    const Region* r = value ? std::get_if<Region>(&*value) : nullptr;
    if (r == nullptr) {
        return RegionError;
    }
    box = r->area.box();
    return regionType(r->area);
}

bool regionContains(GdiObject region, int32_t x, int32_t y)
{
    const std::optional<GdiValue> value = valueOf(region);
    const Region* r = value ? std::get_if<Region>(&*value) : nullptr;
    return r != nullptr && r->area.contains(x, y);
}

// Copies the context's clip into an existing region object: 1 when there was a clip, 0 when there
// is none and the region stays as it was, -1 on an error.
int32_t getClipRegion(DeviceContext* deviceContext, GdiObject region)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return -1;
    }
    // The table is searched directly because valueOf would give a copy and the stored region has
    // to change. The context was looked up before, since that takes the same lock.
    GdiTableData& d = data();
    std::lock_guard lock(d.mutex);
    const auto it = d.objects.find(idOf(region));
    Region* r = it != d.objects.end() ? std::get_if<Region>(&it->second) : nullptr;
    if (r == nullptr) {
        setLastWindowError(WindowErrorInvalidHandle);
        return -1;
    }
    if (!dc->clip()) {
        return 0;
    }
    r->area = *dc->clip();
    return 1;
}

// A null region is a valid request and is passed on as such; a handle that is no region is an
// error and leaves the clip alone.
int32_t selectClipRegion(DeviceContext* deviceContext, GdiObject region)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return RegionError;
    }
    if (region == nullptr) {
        return dc->selectClip(nullptr);
    }
    const std::optional<GdiValue> value = valueOf(region);
    const Region* r = value ? std::get_if<Region>(&*value) : nullptr;
    if (r == nullptr) {
        setLastWindowError(WindowErrorInvalidHandle);
        return RegionError;
    }
    // The pointer leads into the local copy, so it is good only during this call.
    return dc->selectClip(&r->area);
}

int32_t intersectClipRect(DeviceContext* deviceContext, int32_t left, int32_t top, int32_t right,
                          int32_t bottom)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return RegionError;
    }
    // The corners may come in either order: left 10 and right 2 become the span from 2 to 10.
    return dc->intersectClip(DeviceRect{std::min(left, right), std::min(top, bottom),
                                        std::max(left, right), std::max(top, bottom)});
}

int32_t getClipBox(DeviceContext* deviceContext, DeviceRect& box)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return RegionError;
    }
    return dc->clipBox(box);
}

} // namespace Platform
