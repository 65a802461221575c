#pragma once

#include "platform/PrintDevice.h"

#include <cstdint>
#include <vector>

namespace Platform {

// An area of device pixels as a set of non-overlapping rectangles, each
// holding its left and top edge but not its right and bottom one.
class RectRegion {
public:
    RectRegion() = default;
    explicit RectRegion(const DeviceRect& rect);

    bool empty() const noexcept { return rects_.empty(); }
    const std::vector<DeviceRect>& rects() const noexcept { return rects_; }
    // The smallest rectangle holding the area; all zero when empty.
    DeviceRect box() const;
    bool contains(int32_t x, int32_t y) const;

    void intersect(const DeviceRect& rect);
    void intersect(const RectRegion& other);
    void subtract(const DeviceRect& rect);
    void offset(int32_t dx, int32_t dy);

    friend bool operator==(const RectRegion&, const RectRegion&) = default;

private:
    std::vector<DeviceRect> rects_;
};

// A rectangle that holds no pixel.
bool isEmptyRect(const DeviceRect& rect);
DeviceRect intersectRects(const DeviceRect& a, const DeviceRect& b);

} // namespace Platform
