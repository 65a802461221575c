/*
 * Answers metric, extent and face requests from the font selected in a raster device context, and
 * draws text through that context. Each call first looks the context up and returns false when the
 * lookup finds none, leaving its output argument untouched.
 */
#include "platform/GdiText.h"

#include "platform/FontEngine.h"
#include "platform/GdiTable.h"

namespace Platform {

bool getTextMetrics(DeviceContext* deviceContext, TextMetrics& metrics)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return false;
    }
    metrics = dc->selectedFont().metrics;
    return true;
}

bool getTextExtentPoint32(DeviceContext* deviceContext, std::u16string_view text, DeviceSize& size)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return false;
    }
    const ResolvedFont& font = dc->selectedFont();
    size = DeviceSize{FontEngine::instance().width(font, text), font.metrics.height};
    return true;
}

bool getTextFace(DeviceContext* deviceContext, std::u16string& face)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return false;
    }
    face = dc->selectedFont().family;
    return true;
}

bool textOut(DeviceContext* deviceContext, int32_t x, int32_t y, std::u16string_view text)
{
    RasterDeviceContext* dc = findRasterDeviceContext(deviceContext);
    if (dc == nullptr) {
        return false;
    }
    // In this mode x and y are ignored: drawing starts at the current position, which then moves
    // right by the drawn width. From (10, 5), a text 35 wide leaves it at (45, 5).
    if ((dc->textAlign & TextAlignUpdateCp) != 0) {
        const DevicePoint at = dc->position();
        const int32_t width = dc->textOut(at.x, at.y, text);
        dc->moveTo(at.x + width, at.y);
    } else {
        dc->textOut(x, y, text);
    }
    return true;
}

} // namespace Platform
