#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace Platform {

// A colour as GDI gives it: red in the low byte, then green, then blue.
using ColourRef = uint32_t;
inline constexpr ColourRef ColourInvalid = 0xFFFFFFFFu;

constexpr ColourRef rgbColour(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<ColourRef>(red) | (static_cast<ColourRef>(green) << 8) |
           (static_cast<ColourRef>(blue) << 16);
}
constexpr uint8_t redOf(ColourRef colour)
{
    return static_cast<uint8_t>(colour & 0xFF);
}
constexpr uint8_t greenOf(ColourRef colour)
{
    return static_cast<uint8_t>((colour >> 8) & 0xFF);
}
constexpr uint8_t blueOf(ColourRef colour)
{
    return static_cast<uint8_t>((colour >> 16) & 0xFF);
}

// The pixels of a bitmap or of the screen, rows top-down, each pixel a
// ColourRef. Whoever reads or writes the pixels holds the mutex.
class RasterSurface {
public:
    RasterSurface(int32_t width, int32_t height, ColourRef fill = 0);

    int32_t width() const noexcept { return width_; }
    int32_t height() const noexcept { return height_; }
    std::mutex& mutex() const noexcept { return mutex_; }

    // Unchecked; the caller keeps (x, y) within the surface.
    ColourRef pixel(int32_t x, int32_t y) const noexcept
    {
        return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) +
                       static_cast<size_t>(x)];
    }
    void setPixel(int32_t x, int32_t y, ColourRef colour) noexcept
    {
        pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] =
            colour;
    }
    ColourRef* row(int32_t y) noexcept
    {
        return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    }
    const ColourRef* row(int32_t y) const noexcept
    {
        return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    }

private:
    int32_t width_;
    int32_t height_;
    std::vector<ColourRef> pixels_;
    mutable std::mutex mutex_;
};

} // namespace Platform
