/*
 * Draws text, lines, polygons and images in software into a shared pixel surface. Callers pass
 * logical coordinates; toSurface turns them into surface coordinates, and pixels are written only
 * inside drawArea_, which updateDrawArea derives from the visible region, the surface bounds and
 * the clip region. Each change to one of these must be followed by updateDrawArea, because the
 * fill and copy loops index surface rows without further bounds checks. Public drawing calls hold
 * the surface's mutex while they touch pixels; the helpers plot and line expect it to be held
 * already.
 */
#include "platform/RasterDeviceContext.h"

#include "platform/FontEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace Platform {

namespace {

constexpr int32_t CapsHorizontalResolution = 8;
constexpr int32_t CapsVerticalResolution = 10;
constexpr int32_t CapsBitsPerPixel = 12;
constexpr int32_t ScreenPixelsPerInch = 96;

// The smallest integer not below numerator / denominator (denominator > 0).
int64_t ceilDiv(int64_t numerator, int64_t denominator)
{
    // Integer division drops the fraction towards zero, which is already the ceiling for negative
    // values: -7 / 2 gives -3. Only a positive remainder needs the step up: 7 / 2 gives 3, then 4.
    const int64_t q = numerator / denominator;
    return (numerator % denominator != 0 && numerator > 0) ? q + 1 : q;
}

} // namespace

// Classifies a region by its number of rectangles; the clip calls use it to report on the
// resulting draw area.
int32_t regionType(const RectRegion& region)
{
    if (region.empty()) {
        return RegionNull;
    }
    return region.rects().size() == 1 ? RegionSimple : RegionComplex;
}

RasterDeviceContext::RasterDeviceContext(std::shared_ptr<RasterSurface> surface,
                                         DevicePoint surfaceOrigin, RectRegion visible, bool memory)
    : surface_(std::move(surface)), surfaceOrigin_(surfaceOrigin), visible_(std::move(visible)),
      memory_(memory)
{
    // Reads the size of the surface, so the surface passed in must not be null.
    updateDrawArea();
}

int32_t RasterDeviceContext::getDeviceCaps(int32_t index) const
{
    switch (index) {
    case CapsLogPixelsX:
    case CapsLogPixelsY:
        return ScreenPixelsPerInch;
    case CapsHorizontalResolution:
        // The resolution is that of the whole surface, even when the visible region covers just a
        // part of it.
        return surface_->width();
    case CapsVerticalResolution:
        return surface_->height();
    case CapsBitsPerPixel:
        return 32;
    default:
        return 0;
    }
}

int32_t RasterDeviceContext::setBackgroundMode(int32_t mode)
{
    // 0 is neither of the two modes, so a caller can tell a refused mode from the previous one;
    // the current mode then stays.
    if (mode != BackgroundTransparent && mode != BackgroundOpaque) {
        return 0;
    }
    return std::exchange(backgroundMode, mode);
}

int32_t RasterDeviceContext::setMapMode(int32_t mode)
{
    // Only device pixels are kept.
    if (mode != MapModeText) {
        return 0;
    }
    return std::exchange(mapMode_, mode);
}

void RasterDeviceContext::setViewportOrigin(int32_t x, int32_t y)
{
    // The draw area needs no update here: the clip region is held in device coordinates and does
    // not move with the viewport.
    viewport_ = {x, y};
}

FontHandle RasterDeviceContext::createFont(const FontDescription& description)
{
    // GDI objects are the process's; the handle fits the context's type.
    return static_cast<FontHandle>(reinterpret_cast<uintptr_t>(Platform::createFont(description)));
}

FontHandle RasterDeviceContext::selectFont(FontHandle font)
{
    // Widens the 32-bit handle back to the pointer-sized GdiObject, the reverse of the narrowing
    // in createFont; the object handed back is narrowed again for the caller.
    const GdiObject previous = selectObject(this, reinterpret_cast<GdiObject>(uintptr_t{font}));
    return static_cast<FontHandle>(reinterpret_cast<uintptr_t>(previous));
}

bool RasterDeviceContext::deleteFont(FontHandle font)
{
    return deleteObject(reinterpret_cast<GdiObject>(uintptr_t{font}));
}

int32_t RasterDeviceContext::drawText(std::u16string_view text, const DeviceRect& rect,
                                      uint32_t format)
{
    const ResolvedFont& f = selectedFont();
    FontEngine& engine = FontEngine::instance();
    const int32_t available = rect.right - rect.left;
    // Lines end at line feeds and, with word breaks, before a word that
    // would pass the right edge.
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    // "<=" makes an empty text one empty line, so it still returns one line height; "ab" with a
    // final line feed counts as two lines.
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) {
            end = text.size();
        }
        std::u16string_view line = text.substr(start, end - start);
        while ((format & DrawTextWordBreak) != 0 && engine.width(f, line) > available) {
            // Steps back from the last space until the part before it fits. If no such space is
            // found, or only one at the very start, the rest stays on one line. Each cut removes
            // at least two characters, so the loop ends.
            size_t cut = line.rfind(u' ');
            while (cut != std::u16string_view::npos && cut > 0 &&
                   engine.width(f, line.substr(0, cut)) > available) {
                cut = line.rfind(u' ', cut - 1);
            }
            if (cut == std::u16string_view::npos || cut == 0) {
                break;
            }
            lines.push_back(line.substr(0, cut));
            // Leaves out the space at the break, so the next line does not begin with it.
            line = line.substr(cut + 1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    int32_t y = rect.top;
    for (const std::u16string_view line : lines) {
        const int32_t lineWidth = engine.width(f, line);
        int32_t x = rect.left;
        if ((format & DrawTextCenter) != 0) {
            // A line wider than the rectangle overhangs on both sides: 120 pixels in 100 start 10
            // to the left of it. Centring wins if the right flag is set too.
            x = rect.left + (available - lineWidth) / 2;
        } else if ((format & DrawTextRight) != 0) {
            x = rect.right - lineWidth;
        }
        textOut(x, y, line);
        y += f.metrics.height;
    }
    return y - rect.top;
}

const ResolvedFont& RasterDeviceContext::selectedFont()
{
    // Picks a default font at first use and keeps it in currentFont. The static is resolved once
    // and shared by all contexts; if resolving fails, an empty ResolvedFont takes its place, so
    // the reference returned is valid either way.
    if (!currentFont) {
        static const std::shared_ptr<const ResolvedFont> stock = [] {
            FontDescription description;
            description.height = 16;
            std::shared_ptr<const ResolvedFont> made = FontEngine::instance().resolve(description);
            return made ? made : std::make_shared<const ResolvedFont>();
        }();
        currentFont = stock;
    }
    return *currentFont;
}

int32_t RasterDeviceContext::textOut(int32_t x, int32_t y, std::u16string_view text)
{
    const ResolvedFont& f = selectedFont();
    FontEngine& engine = FontEngine::instance();
    const DevicePoint origin = toSurface(x, y);
    // Held over both the background and the glyphs, since blending reads each pixel before writing
    // it.
    std::lock_guard lock(surface_->mutex());
    // The cell is filled before the glyphs so that their soft edges blend with backgroundColour
    // instead of the old picture.
    if (backgroundMode == BackgroundOpaque) {
        const int32_t width = engine.width(f, text);
        const DeviceRect cell{origin.x, origin.y, origin.x + width, origin.y + f.metrics.height};
        for (const DeviceRect& area : drawArea_.rects()) {
            const DeviceRect cut = intersectRects(area, cell);
            for (int32_t row = cut.top; row < cut.bottom; ++row) {
                // std::max turns a cut without width into an empty range; with right below left,
                // std::fill would run past its end. A cut without height already ends the row
                // loop.
                std::fill(surface_->row(row) + cut.left,
                          surface_->row(row) + std::max(cut.left, cut.right), backgroundColour);
            }
        }
    }
    const ColourRef colour = textColour;
    return engine.render(f, text, [&](int32_t gx, int32_t gy, uint8_t coverage) {
        const int32_t px = origin.x + gx;
        const int32_t py = origin.y + gy;
        // Glyph pixels are tested one by one, as they need not stay within the background cell.
        if (!drawArea_.contains(px, py)) {
            return;
        }
        const ColourRef under = surface_->pixel(px, py);
        auto blend = [coverage](uint8_t top, uint8_t bottom) {
            // Weighted mean of text and background colour; adding 127 rounds to the nearest value.
            // Top 10 over bottom 0 at coverage 200 is 2127 / 255 = 8, where 2000 / 255 alone would
            // give 7. Coverage 255 gives exactly the text colour, 0 the background.
            return static_cast<uint8_t>((top * coverage + bottom * (255 - coverage) + 127) / 255);
        };
        surface_->setPixel(px, py,
                           rgbColour(blend(redOf(colour), redOf(under)),
                                     blend(greenOf(colour), greenOf(under)),
                                     blend(blueOf(colour), blueOf(under))));
    });
}

// Makes the whole new surface visible but keeps the clip region, which is applied again to the new
// bounds. The surface must not be null.
void RasterDeviceContext::selectSurface(std::shared_ptr<RasterSurface> surface)
{
    surface_ = std::move(surface);
    visible_ = RectRegion(DeviceRect{0, 0, surface_->width(), surface_->height()});
    updateDrawArea();
}

std::optional<ColourRef> RasterDeviceContext::effectivePen() const
{
    // The DC pen's colour is looked up at drawing time, so a change to dcPenColour acts on the pen
    // already selected. An empty result means that no line is drawn.
    return penIsDcPen ? std::optional<ColourRef>(dcPenColour) : penColour;
}

std::optional<ColourRef> RasterDeviceContext::effectiveBrush() const
{
    // Works like effectivePen; an empty result leaves shapes unfilled.
    return brushIsDcBrush ? std::optional<ColourRef>(dcBrushColour) : brushColour;
}

void RasterDeviceContext::updateDrawArea()
{
    drawArea_ = visible_;
    // This cut to the surface bounds is what lets fillRect, textOut and bitBlt write through row
    // pointers directly.
    drawArea_.intersect(DeviceRect{0, 0, surface_->width(), surface_->height()});
    if (clip_) {
        // A copy is shifted so that clip_ itself stays in device coordinates. With the surface
        // origin at (100, 50), a clip from (0, 0) to (10, 10) covers (100, 50) to (110, 60) on the
        // surface.
        RectRegion clip = *clip_;
        clip.offset(surfaceOrigin_.x, surfaceOrigin_.y);
        drawArea_.intersect(clip);
    }
}

// Takes surface coordinates and drops points outside the draw area, so line, polygon and
// drawScaled need no clipping of their own.
void RasterDeviceContext::plot(int32_t x, int32_t y, ColourRef colour)
{
    if (drawArea_.contains(x, y)) {
        surface_->setPixel(x, y, colour);
    }
}

void RasterDeviceContext::fillRect(const DeviceRect& rect, ColourRef colour)
{
    // The right and bottom edges are exclusive: a rectangle from 0 to 10 fills columns 0 to 9.
    const DevicePoint topLeft = toSurface(rect.left, rect.top);
    const DevicePoint bottomRight = toSurface(rect.right, rect.bottom);
    const DeviceRect target{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    std::lock_guard lock(surface_->mutex());
    for (const DeviceRect& area : drawArea_.rects()) {
        const DeviceRect cut = intersectRects(area, target);
        for (int32_t y = cut.top; y < cut.bottom; ++y) {
            std::fill(surface_->row(y) + cut.left, surface_->row(y) + std::max(cut.left, cut.right),
                      colour);
        }
    }
}

void RasterDeviceContext::line(DevicePoint from, DevicePoint to, ColourRef colour)
{
    // Bresenham's walk from the start point, leaving out the end point.
    // Where the ideal line passes halfway between two pixels, GDI takes the
    // one with the smaller minor coordinate, in whichever direction the
    // line runs.
    const int32_t dx = std::abs(to.x - from.x);
    const int32_t dy = std::abs(to.y - from.y);
    const int32_t sx = from.x < to.x ? 1 : -1;
    const int32_t sy = from.y < to.y ? 1 : -1;
    int32_t x = from.x;
    int32_t y = from.y;
    if (dx >= dy) {
        // The sign of error tells whether the ideal line has passed the midpoint between two rows;
        // doubling all terms avoids fractions. From (0, 0) to (4, 2) it starts at 2 * 2 - 4 = 0
        // and the pixels are (0, 0), (1, 0), (2, 1) and (3, 1). At column 1 the ideal height is
        // 0.5, and the tie goes to row 0.
        int32_t error = 2 * dy - dx;
        for (int32_t i = 0; i < dx; ++i) {
            plot(x, y, colour);
            if (error > 0 || (error == 0 && sy < 0)) {
                y += sy;
                error -= 2 * dx;
            }
            error += 2 * dy;
            x += sx;
        }
    } else {
        int32_t error = 2 * dx - dy;
        for (int32_t i = 0; i < dy; ++i) {
            plot(x, y, colour);
            // The same walk with the axes exchanged, for lines steeper than 45 degrees; here ties
            // go to the smaller x.
            if (error > 0 || (error == 0 && sx < 0)) {
                x += sx;
                error -= 2 * dy;
            }
            error += 2 * dx;
            y += sy;
        }
    }
}

void RasterDeviceContext::lineTo(int32_t x, int32_t y)
{
    const std::optional<ColourRef> colour = effectivePen();
    if (colour) {
        std::lock_guard lock(surface_->mutex());
        line(toSurface(position_.x, position_.y), toSurface(x, y), *colour);
    }
    // The position moves even without a pen. It is kept in logical coordinates, so a viewport
    // change before the next call shifts the start of that line as well.
    position_ = {x, y};
}

// Fills first and outlines afterwards, so the pen's pixels lie on top. The last corner is joined
// to the first without being repeated in points. count must be at least 1, because the fill reads
// the first corner.
void RasterDeviceContext::polygon(const DevicePoint* points, int32_t count)
{
    std::vector<DevicePoint> corners;
    corners.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        corners.push_back(toSurface(points[i].x, points[i].y));
    }
    std::lock_guard lock(surface_->mutex());
    if (const std::optional<ColourRef> fill = effectiveBrush()) {
        int32_t top = corners.front().y;
        int32_t bottom = corners.front().y;
        for (const DevicePoint& p : corners) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        std::vector<int64_t> crossings;
        for (int32_t y = top; y < bottom; ++y) {
            // Each edge holds its upper end but not its lower one; a pixel
            // is inside from the first column at or right of a crossing to
            // the last column left of the next one.
            crossings.clear();
            for (size_t i = 0; i < corners.size(); ++i) {
                DevicePoint a = corners[i];
                DevicePoint b = corners[(i + 1) % corners.size()];
                // Horizontal edges add no crossing; the edges that meet them at either end already
                // bound the row.
                if (a.y == b.y) {
                    continue;
                }
                if (a.y > b.y) {
                    // Ordering the ends from top to bottom makes the divisor positive, as ceilDiv
                    // requires, and gives an edge the same crossings whichever way it runs.
                    std::swap(a, b);
                }
                if (y < a.y || y >= b.y) {
                    continue;
                }
                // The x of the edge at row y, as a fraction over b.y - a.y, in 64 bits so the
                // products do not overflow. For an edge from (0, 0) to (3, 2), row 1 gives 3 / 2,
                // so the first column at or right of it is 2.
                const int64_t numerator = static_cast<int64_t>(a.x) * (b.y - a.y) +
                                          static_cast<int64_t>(y - a.y) * (b.x - a.x);
                crossings.push_back(ceilDiv(numerator, b.y - a.y));
            }
            std::sort(crossings.begin(), crossings.end());
            // Pairs of sorted crossings bound the inside (even-odd rule), so an area the outline
            // encloses twice stays unfilled. Crossings 2 and 5 paint columns 2, 3 and 4.
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                for (int64_t x = crossings[i]; x < crossings[i + 1]; ++x) {
                    plot(static_cast<int32_t>(x), y, *fill);
                }
            }
        }
    }
    if (const std::optional<ColourRef> outline = effectivePen()) {
        for (size_t i = 0; i < corners.size(); ++i) {
            // Each line leaves out its end point, which the next one draws as its start, so the
            // outline closes without gaps.
            line(corners[i], corners[(i + 1) % corners.size()], *outline);
        }
    }
}

bool RasterDeviceContext::setPixel(int32_t x, int32_t y, ColourRef colour)
{
    const DevicePoint p = toSurface(x, y);
    std::lock_guard lock(surface_->mutex());
    // False tells the caller that the point was clipped and nothing was written.
    if (!drawArea_.contains(p.x, p.y)) {
        return false;
    }
    surface_->setPixel(p.x, p.y, colour);
    return true;
}

ColourRef RasterDeviceContext::getPixel(int32_t x, int32_t y) const
{
    const DevicePoint p = toSurface(x, y);
    std::lock_guard lock(surface_->mutex());
    // Reading is limited by the surface bounds only, so pixels outside the clip or visible region
    // can still be read.
    if (p.x < 0 || p.y < 0 || p.x >= surface_->width() || p.y >= surface_->height()) {
        return ColourInvalid;
    }
    return surface_->pixel(p.x, p.y);
}

bool RasterDeviceContext::bitBlt(int32_t x, int32_t y, int32_t width, int32_t height,
                                 const RasterDeviceContext& source, int32_t sourceX,
                                 int32_t sourceY)
{
    if (width <= 0 || height <= 0) {
        return true;
    }
    const DevicePoint from = source.toSurface(sourceX, sourceY);
    const DevicePoint to = toSurface(x, y);
    // The shift from source to target coordinates: with the source at column 10 and the target at
    // 15, dx is 5 and target column 20 reads source column 15.
    const int32_t dx = to.x - from.x;
    const int32_t dy = to.y - from.y;
    const RasterSurface& s = *source.surface_;
    // What is both on the source surface and in the area drawn to, in
    // target coordinates; the target pixels across from source pixels off
    // their surface keep their colour.
    DeviceRect target = intersectRects(DeviceRect{to.x, to.y, to.x + width, to.y + height},
                                       DeviceRect{dx, dy, s.width() + dx, s.height() + dy});
    // Cutting to the bounding box keeps the temporary copy small; the exact region is applied
    // rectangle by rectangle when writing.
    target = intersectRects(target, drawArea_.box());
    if (isEmptyRect(target)) {
        return true;
    }
    const auto columns = static_cast<size_t>(target.right - target.left);
    const auto rows = static_cast<size_t>(target.bottom - target.top);
    // The source rows are copied out first, so a transfer within one
    // surface reads nothing it has already written.
    const std::unique_ptr<ColourRef[]> copied =
        std::make_unique_for_overwrite<ColourRef[]>(columns * rows);
    {
        // This lock is released at the end of the block, before the target's is taken. The two
        // contexts may share one surface, whose mutex would otherwise be locked twice, and two
        // opposite transfers cannot block each other.
        std::lock_guard lock(s.mutex());
        for (size_t row = 0; row < rows; ++row) {
            std::copy_n(s.row(target.top - dy + static_cast<int32_t>(row)) + (target.left - dx),
                        columns, copied.get() + row * columns);
        }
    }
    std::lock_guard lock(surface_->mutex());
    for (const DeviceRect& area : drawArea_.rects()) {
        const DeviceRect cut = intersectRects(area, target);
        if (isEmptyRect(cut)) {
            continue;
        }
        const auto length = static_cast<size_t>(cut.right - cut.left);
        for (int32_t ty = cut.top; ty < cut.bottom; ++ty) {
            // The copy starts at target's top left corner, so rows and columns are counted from
            // there and not from the surface origin.
            const ColourRef* row = copied.get() + static_cast<size_t>(ty - target.top) * columns;
            std::copy_n(row + (cut.left - target.left), length, surface_->row(ty) + cut.left);
        }
    }
    return true;
}

// Scales an image by bilinear interpolation: each target pixel mixes the four source pixels around
// its centre. stride counts pixels, not bytes, from one source row to the next.
void RasterDeviceContext::drawScaled(const DeviceRect& target, const ColourRef* pixels,
                                     int32_t width, int32_t height, int32_t stride)
{
    const int32_t targetWidth = target.right - target.left;
    const int32_t targetHeight = target.bottom - target.top;
    if (targetWidth <= 0 || targetHeight <= 0 || width <= 0 || height <= 0) {
        return;
    }
    const DevicePoint origin = toSurface(target.left, target.top);
    const double scaleX = static_cast<double>(width) / targetWidth;
    const double scaleY = static_cast<double>(height) / targetHeight;
    auto sample = [&](int32_t sx, int32_t sy) {
        // Clamping repeats the border pixels where a neighbour would lie outside the image.
        sx = std::clamp(sx, 0, width - 1);
        sy = std::clamp(sy, 0, height - 1);
        return pixels[static_cast<size_t>(sy) * static_cast<size_t>(stride) +
                      static_cast<size_t>(sx)];
    };
    std::lock_guard lock(surface_->mutex());
    for (int32_t row = 0; row < targetHeight; ++row) {
        // Pixel centres of the target map onto the source grid.
        const double fy = (row + 0.5) * scaleY - 0.5;
        // floor, unlike a plain cast, rounds negative positions down and keeps the weight between
        // 0 and 1. At double size row 0 maps to 0.5 * 0.5 - 0.5 = -0.25, giving y0 = -1 and wy =
        // 0.75; both neighbours clamp to row 0.
        const int32_t y0 = static_cast<int32_t>(std::floor(fy));
        const double wy = fy - y0;
        for (int32_t column = 0; column < targetWidth; ++column) {
            // When shrinking, still just two columns are read: at a scale of 4, column 0 maps to
            // 1.5 and mixes source columns 1 and 2 equally.
            const double fx = (column + 0.5) * scaleX - 0.5;
            const int32_t x0 = static_cast<int32_t>(std::floor(fx));
            const double wx = fx - x0;
            const ColourRef c00 = sample(x0, y0);
            const ColourRef c10 = sample(x0 + 1, y0);
            const ColourRef c01 = sample(x0, y0 + 1);
            const ColourRef c11 = sample(x0 + 1, y0 + 1);
            auto mix = [&](uint8_t (*channel)(ColourRef)) {
                const double top = channel(c00) * (1 - wx) + channel(c10) * wx;
                const double bottom = channel(c01) * (1 - wx) + channel(c11) * wx;
                // The weights add up to 1, so the rounded result stays within 0 to 255.
                return static_cast<uint8_t>(std::lround(top * (1 - wy) + bottom * wy));
            };
            plot(origin.x + column, origin.y + row,
                 rgbColour(mix(redOf), mix(greenOf), mix(blueOf)));
        }
    }
}

int32_t RasterDeviceContext::selectClip(const RectRegion* region)
{
    if (region == nullptr) {
        clip_.reset();
    } else {
        // The region is copied and taken in device coordinates, without the viewport offset that
        // intersectClip adds. The value returned describes the final draw area, not the region
        // passed in.
        clip_ = *region;
    }
    updateDrawArea();
    return regionType(drawArea_);
}

int32_t RasterDeviceContext::intersectClip(const DeviceRect& rect)
{
    // Logical to device coordinates.
    const DeviceRect device{rect.left + viewport_.x, rect.top + viewport_.y,
                            rect.right + viewport_.x, rect.bottom + viewport_.y};
    if (!clip_) {
        // Without a clip region the whole device is the starting area.
        RectRegion all = visible_;
        // Shifts the visible region from surface to device coordinates, the reverse of the shift
        // in updateDrawArea. From here on clip_ is set and narrows with each call until selectClip
        // replaces or removes it.
        all.offset(-surfaceOrigin_.x, -surfaceOrigin_.y);
        clip_ = all;
    }
    clip_->intersect(device);
    updateDrawArea();
    return regionType(drawArea_);
}

int32_t RasterDeviceContext::clipBox(DeviceRect& box) const
{
    box = drawArea_.box();
    if (!drawArea_.empty()) {
        // Undoes both offsets to report logical coordinates: with a surface origin of 100 and a
        // viewport of 20, surface column 150 becomes 30. An empty area has no position, so its box
        // is left unshifted.
        const int32_t dx = surfaceOrigin_.x + viewport_.x;
        const int32_t dy = surfaceOrigin_.y + viewport_.y;
        box = DeviceRect{box.left - dx, box.top - dy, box.right - dx, box.bottom - dy};
    }
    return regionType(drawArea_);
}

} // namespace Platform
