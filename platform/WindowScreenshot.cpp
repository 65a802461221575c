// A window's screenshot as a PNG file: its pixels as captureWindow copies
// them from the screen raster (under the raster's own lock), written by the
// font module. It keeps no state.
#include "platform/WindowSystem.h"

#include "platform/FontEngineModule.h"
#include "platform/RasterSurface.h"

#include <vector>

namespace Platform {

bool saveWindowScreenshot(WindowHandle window, const std::string& path)
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    if (!captureWindow(window, width, height, pixels) || width <= 0 || height <= 0) {
        return false;
    }
    std::vector<uint8_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rows[3 * i] = redOf(pixels[i]);
        rows[3 * i + 1] = greenOf(pixels[i]);
        rows[3 * i + 2] = blueOf(pixels[i]);
    }
    // The PNG writer is in the font module, with the other users of image
    // and font libraries.
    return FontEngineModule::get().writeRgbPng(path, width, height, rows.data());
}

} // namespace Platform
