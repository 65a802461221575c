/*
 * Clamps negative sizes to zero first, then sizes the filled pixel block from the results.
 */
#include "platform/RasterSurface.h"

namespace Platform {

RasterSurface::RasterSurface(int32_t width, int32_t height, ColourRef fill)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill)
{
}

} // namespace Platform
