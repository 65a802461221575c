#pragma once

#include "platform/Gdi.h"
#include "platform/PrintDevice.h"
#include "platform/RasterSurface.h"
#include "platform/RectRegion.h"

#include <memory>
#include <optional>

namespace Platform {

struct ResolvedFont;

// The state and the drawing of one raster device context: a window's on
// the screen or a memory context on its selected bitmap. Logical
// coordinates are moved by the viewport origin; the surface origin puts
// device (0, 0) on the surface. Drawing reaches only the visible area
// (surface coordinates) within the clip region (device coordinates).
class RasterDeviceContext : public DeviceContext {
public:
    RasterDeviceContext(std::shared_ptr<RasterSurface> surface, DevicePoint surfaceOrigin,
                        RectRegion visible, bool memory);

    int32_t getDeviceCaps(int32_t index) const override;
    int32_t setBackgroundMode(int32_t mode) override;
    int32_t setMapMode(int32_t mode) override;
    void setViewportOrigin(int32_t x, int32_t y) override;
    FontHandle createFont(const FontDescription& description) override;
    FontHandle selectFont(FontHandle font) override;
    bool deleteFont(FontHandle font) override;
    int32_t drawText(std::u16string_view text, const DeviceRect& rect, uint32_t format) override;

    bool isMemory() const noexcept { return memory_; }
    const std::shared_ptr<RasterSurface>& surface() const noexcept { return surface_; }
    // Memory contexts only: the bitmap's pixels become the surface.
    void selectSurface(std::shared_ptr<RasterSurface> surface);

    // What the pens and brushes give: no colour draws nothing.
    std::optional<ColourRef> penColour;
    std::optional<ColourRef> brushColour;
    GdiObject pen = nullptr;
    GdiObject brush = nullptr;
    GdiObject bitmap = nullptr;
    // The selected font; none for the stock font, made on first use.
    std::shared_ptr<const ResolvedFont> currentFont;
    GdiObject fontHandle = nullptr;
    ColourRef dcPenColour = 0;
    ColourRef dcBrushColour = rgbColour(255, 255, 255);
    bool penIsDcPen = false;
    bool brushIsDcBrush = false;
    ColourRef textColour = 0;
    ColourRef backgroundColour = rgbColour(255, 255, 255);
    int32_t backgroundMode = BackgroundOpaque;
    uint32_t textAlign = TextAlignNoUpdateCp;

    std::optional<ColourRef> effectivePen() const;
    std::optional<ColourRef> effectiveBrush() const;

    const ResolvedFont& selectedFont();
    // Text with the top left corner of its cell at (x, y); returns its width.
    int32_t textOut(int32_t x, int32_t y, std::u16string_view text);

    void fillRect(const DeviceRect& rect, ColourRef colour);
    void moveTo(int32_t x, int32_t y) { position_ = {x, y}; }
    DevicePoint position() const noexcept { return position_; }
    void lineTo(int32_t x, int32_t y);
    void polygon(const DevicePoint* points, int32_t count);
    bool setPixel(int32_t x, int32_t y, ColourRef colour);
    ColourRef getPixel(int32_t x, int32_t y) const;
    bool bitBlt(int32_t x, int32_t y, int32_t width, int32_t height,
                const RasterDeviceContext& source, int32_t sourceX, int32_t sourceY);
    void drawScaled(const DeviceRect& target, const ColourRef* pixels, int32_t width,
                    int32_t height, int32_t stride);

    const std::optional<RectRegion>& clip() const noexcept { return clip_; }
    // Each returns the type of the area drawn to.
    int32_t selectClip(const RectRegion* region);
    int32_t intersectClip(const DeviceRect& rect);
    int32_t clipBox(DeviceRect& box) const;

    // Logical point to surface point.
    DevicePoint toSurface(int32_t x, int32_t y) const noexcept
    {
        return {x + viewport_.x + surfaceOrigin_.x, y + viewport_.y + surfaceOrigin_.y};
    }
    // The area drawn to, in surface coordinates.
    const RectRegion& drawArea() const noexcept { return drawArea_; }

private:
    void updateDrawArea();
    // Surface coordinates; the surface is locked by the caller.
    void plot(int32_t x, int32_t y, ColourRef colour);
    void line(DevicePoint from, DevicePoint to, ColourRef colour);

    std::shared_ptr<RasterSurface> surface_;
    DevicePoint surfaceOrigin_;
    RectRegion visible_;
    bool memory_;
    DevicePoint viewport_;
    DevicePoint position_;
    int32_t mapMode_ = MapModeText;
    std::optional<RectRegion> clip_;
    RectRegion drawArea_;
};

int32_t regionType(const RectRegion& region);

} // namespace Platform
