#pragma once

#include "platform/PrintDevice.h"
#include "platform/RasterSurface.h"

#include <cstdint>

// The GDI drawing calls, in place of those of Windows, on the device
// contexts of windows (platform/WindowSystem.h) and on memory device
// contexts: stock and solid pens and brushes, rectangles, lines, polygons,
// single pixels, bitmaps with their device-independent rows, block
// transfers, and clip regions. Every call works on raster device contexts
// only; a printer's context gives the failure result with
// WindowErrorInvalidHandle (getLastWindowError).
//
// Pixel rules as GDI keeps them: rectangles hold their left and top edge
// but not their right and bottom one; a line leaves out its end point; a
// polygon is filled with the brush (alternate rule) and outlined with the
// pen. Pens are one pixel wide.
//
// GDI objects belong to the process, as on Windows; a device context
// belongs to the thread that uses it.
namespace Platform {

struct GdiObjectTag;
// A pen, brush, bitmap or region; null is no object.
using GdiObject = GdiObjectTag*;

struct DevicePoint {
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const DevicePoint&, const DevicePoint&) = default;
};

// Stock objects.
inline constexpr int32_t StockWhiteBrush = 0;
inline constexpr int32_t StockBlackBrush = 4;
inline constexpr int32_t StockNullBrush = 5;
inline constexpr int32_t StockWhitePen = 6;
inline constexpr int32_t StockBlackPen = 7;
inline constexpr int32_t StockNullPen = 8;
inline constexpr int32_t StockDcBrush = 18;
inline constexpr int32_t StockDcPen = 19;

// Region types, the results of the region and clip calls.
inline constexpr int32_t RegionError = 0;
inline constexpr int32_t RegionNull = 1;
inline constexpr int32_t RegionSimple = 2;
inline constexpr int32_t RegionComplex = 3;

// Raster operation of bitBlt.
inline constexpr uint32_t RasterSourceCopy = 0x00CC0020u;

// Of setDiBits.
inline constexpr uint32_t DibRgbColours = 0;
inline constexpr uint32_t BitmapCompressionRgb = 0;

// Text alignment flags of setTextAlign.
inline constexpr uint32_t TextAlignNoUpdateCp = 0;
inline constexpr uint32_t TextAlignUpdateCp = 1;
inline constexpr uint32_t TextAlignInvalid = 0xFFFFFFFFu;

// The header of device-independent rows. A negative height means rows
// running top-down.
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = BitmapCompressionRgb;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t colourUsed = 0;
    uint32_t colourImportant = 0;
};

GdiObject getStockObject(int32_t index);
GdiObject createSolidBrush(ColourRef colour);
GdiObject createSolidPen(ColourRef colour);
// Selects a pen, brush or bitmap (a bitmap only into a memory context);
// returns the object of that kind selected before, null on failure.
GdiObject selectObject(DeviceContext* deviceContext, GdiObject object);
// False for a stock object, an unknown one and a bitmap still selected.
bool deleteObject(GdiObject object);

// Each returns the previous colour, ColourInvalid on failure.
ColourRef setDcPenColour(DeviceContext* deviceContext, ColourRef colour);
ColourRef setDcBrushColour(DeviceContext* deviceContext, ColourRef colour);
ColourRef setTextColour(DeviceContext* deviceContext, ColourRef colour);
ColourRef setBackgroundColour(DeviceContext* deviceContext, ColourRef colour);
// Returns the previous alignment, TextAlignInvalid on failure.
uint32_t setTextAlign(DeviceContext* deviceContext, uint32_t align);

bool fillRect(DeviceContext* deviceContext, const DeviceRect& rect, GdiObject brush);
bool moveTo(DeviceContext* deviceContext, int32_t x, int32_t y, DevicePoint* previous);
bool getCurrentPosition(DeviceContext* deviceContext, DevicePoint& position);
bool lineTo(DeviceContext* deviceContext, int32_t x, int32_t y);
bool polygon(DeviceContext* deviceContext, const DevicePoint* points, int32_t count);
// Returns the colour set, ColourInvalid outside the clip or on failure.
ColourRef setPixel(DeviceContext* deviceContext, int32_t x, int32_t y, ColourRef colour);
// ColourInvalid outside the surface.
ColourRef getPixel(DeviceContext* deviceContext, int32_t x, int32_t y);

// A memory context holding a 1 x 1 bitmap; with no context, compatible
// with the screen.
DeviceContext* createCompatibleDc(DeviceContext* deviceContext);
// For memory contexts only; a window's goes with releaseWindowDeviceContext.
bool deleteDc(DeviceContext* deviceContext);
// A colour bitmap of width x height, black; null when a side is not
// positive or above 16384.
GdiObject createCompatibleBitmap(DeviceContext* deviceContext, int32_t width, int32_t height);
// The bitmap's size; false for no bitmap.
bool getBitmapSize(GdiObject bitmap, int32_t& width, int32_t& height);
// Copies `lines` rows of 24- or 32-bit uncompressed device-independent
// rows into the bitmap, starting at row `start` of the rows; returns the
// number of rows copied, 0 on failure.
int32_t setDiBits(DeviceContext* deviceContext, GdiObject bitmap, uint32_t start, uint32_t lines,
                  const void* bits, const BitmapInfoHeader& header, uint32_t usage);
bool bitBlt(DeviceContext* target, int32_t x, int32_t y, int32_t width, int32_t height,
            DeviceContext* source, int32_t sourceX, int32_t sourceY, uint32_t operation);
// Draws width x height pixels, rows `stride` pixels apart,
// scaled to the target rectangle with bilinear sampling.
bool drawScaledPixels(DeviceContext* deviceContext, const DeviceRect& target,
                      const ColourRef* pixels, int32_t width, int32_t height, int32_t stride);

// GDI+ as the drawn dialog uses it: started and shut down by token, it
// draws pixels scaled (drawScaledPixels) and fails with
// GdiplusNotInitialized while no token is held.
using GdiplusToken = uintptr_t;
inline constexpr int32_t GdiplusOk = 0;
inline constexpr int32_t GdiplusInvalidParameter = 2;
inline constexpr int32_t GdiplusUnsupportedVersion = 17;
inline constexpr int32_t GdiplusNotInitialized = 18;

struct GdiplusStartupInput {
    uint32_t version = 1;
    void* debugEventCallback = nullptr;
    bool suppressBackgroundThread = false;
    bool suppressExternalCodecs = false;
};

// A token other than 0 with GdiplusOk; only version 1 is known.
int32_t gdiplusStartup(GdiplusToken& token, const GdiplusStartupInput& input);
// An unknown token is ignored.
void gdiplusShutdown(GdiplusToken token);
// How many tokens are held in the process.
int32_t gdiplusTokenCount();
int32_t gdiplusDrawScaledPixels(DeviceContext* deviceContext, const DeviceRect& target,
                                const ColourRef* pixels, int32_t width, int32_t height,
                                int32_t stride);

GdiObject createRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The region's type with its bounding box.
int32_t getRegionBox(GdiObject region, DeviceRect& box);
bool regionContains(GdiObject region, int32_t x, int32_t y);
// 1 with a copy of the clip region in the region, 0 when the context has
// none, -1 on failure.
int32_t getClipRegion(DeviceContext* deviceContext, GdiObject region);
// A copy of the region becomes the clip region; no region removes
// clipping. Returns the type of the area drawn to, RegionError on failure.
int32_t selectClipRegion(DeviceContext* deviceContext, GdiObject region);
int32_t intersectClipRect(DeviceContext* deviceContext, int32_t left, int32_t top, int32_t right,
                          int32_t bottom);
// The bounding box of the area drawn to, in logical coordinates.
int32_t getClipBox(DeviceContext* deviceContext, DeviceRect& box);

} // namespace Platform
