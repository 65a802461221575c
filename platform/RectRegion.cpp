/*
 * Keeps an area as a list of half-open rectangles and cuts that list down by other rectangles.
 * Each cutting method collects the surviving pieces in a new list, leaves out the empty ones and
 * then replaces the old list, so an empty list means an empty area.
 */
#include "platform/RectRegion.h"

#include <algorithm>

namespace Platform {

bool isEmptyRect(const DeviceRect& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

// Inputs that do not meet give an inverted rectangle, not a zero one: spans 0 to 10 and 20 to 30
// give left 20 and right 10. Test the result with isEmptyRect.
DeviceRect intersectRects(const DeviceRect& a, const DeviceRect& b)
{
    return DeviceRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
}

RectRegion::RectRegion(const DeviceRect& rect)
{
    if (!isEmptyRect(rect)) {
        rects_.push_back(rect);
    }
}

DeviceRect RectRegion::box() const
{
    if (rects_.empty()) {
        return DeviceRect{};
    }
    // Starting from a member rather than from zeros keeps (0, 0) out of the box when the area lies
    // elsewhere.
    DeviceRect result = rects_.front();
    for (const DeviceRect& r : rects_) {
        result.left = std::min(result.left, r.left);
        result.top = std::min(result.top, r.top);
        result.right = std::max(result.right, r.right);
        result.bottom = std::max(result.bottom, r.bottom);
    }
    return result;
}

bool RectRegion::contains(int32_t x, int32_t y) const
{
    return std::any_of(rects_.begin(), rects_.end(), [x, y](const DeviceRect& r) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    });
}

void RectRegion::intersect(const DeviceRect& rect)
{
    std::vector<DeviceRect> result;
    for (const DeviceRect& r : rects_) {
        const DeviceRect cut = intersectRects(r, rect);
        if (!isEmptyRect(cut)) {
            result.push_back(cut);
        }
    }
    rects_ = std::move(result);
}

// Neither list overlaps itself, so the cuts of all pairs do not overlap either.
void RectRegion::intersect(const RectRegion& other)
{
    std::vector<DeviceRect> result;
    for (const DeviceRect& r : rects_) {
        for (const DeviceRect& o : other.rects_) {
            const DeviceRect cut = intersectRects(r, o);
            if (!isEmptyRect(cut)) {
                result.push_back(cut);
            }
        }
    }
    rects_ = std::move(result);
}

void RectRegion::subtract(const DeviceRect& rect)
{
    if (isEmptyRect(rect)) {
        return;
    }
    std::vector<DeviceRect> result;
    for (const DeviceRect& r : rects_) {
        const DeviceRect cut = intersectRects(r, rect);
        if (isEmptyRect(cut)) {
            result.push_back(r);
            continue;
        }
        // Up to four pieces remain: above, below, left and right of the cut.
        const DeviceRect pieces[] = {
            {r.left, r.top, r.right, cut.top},
            {r.left, cut.bottom, r.right, r.bottom},
            {r.left, cut.top, cut.left, cut.bottom},
            {cut.right, cut.top, r.right, cut.bottom},
        };
        // Taking {2, 2, 4, 4} from {0, 0, 10, 10} leaves {0, 0, 10, 2}, {0, 4, 10, 10}, {0, 2, 2,
        // 4} and {4, 2, 10, 4}. The side pieces span only the height of the cut, so no pixel is
        // held twice.
        for (const DeviceRect& piece : pieces) {
            if (!isEmptyRect(piece)) {
                result.push_back(piece);
            }
        }
    }
    rects_ = std::move(result);
}

void RectRegion::offset(int32_t dx, int32_t dy)
{
    for (DeviceRect& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

} // namespace Platform
