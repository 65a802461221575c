/*
 * Wraps a GDI device context for measuring text, choosing fonts and clipping, and turns failed GDI
 * calls into exceptions carrying the last window error. The constructor settles which context is
 * used and whether the destructor has to give it back. selectFont sets the font that the text
 * queries then measure with, and it invalidates the metrics that getTextMetrics caches.
 * getClipRegion and setClipRegion work as a pair: a caller can save the clip region, narrow it
 * with intersectClip and put it back afterwards.
 */
#include "DrawingContext.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "UnicodeWrapper.h"
#include "platform/Gdi.h"
#include "platform/TextConversion.h"

#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {
constexpr SecurityApi::ErrorSource kSource{"WinGui/DrawingContext"};

// The closing parenthesis is part of the result, so callers end their message with "(errorCode="
// and add nothing after it.
std::string errorCode()
{
    return std::to_string(Platform::getLastWindowError()) + ")";
}
} // namespace

DrawingContext::DrawingContext(SecurityApi::HeapObjectPtr<WinHandle> window,
                               Platform::DeviceContext* deviceContext)
    : window_(std::move(window)), deviceContext_(deviceContext)
{
    // A context that was passed in wins even if there is a window too; fromWindow_ then stays
    // false and the destructor leaves the context to its owner.
    if (deviceContext_ == nullptr && window_) {
        deviceContext_ = Platform::getWindowDeviceContext(window_->get());
        fromWindow_ = deviceContext_ != nullptr;
    }
    if (deviceContext_ == nullptr) {
        SecurityApi::raise<SecurityApi::SimpleException>(
            kSource,
            "Error in GetDC (errorCode=" + std::to_string(Platform::getLastWindowError()) + ")");
    }
    deviceContext_->setBackgroundMode(Platform::BackgroundTransparent);
}

DrawingContext::~DrawingContext()
{
    // GDI+ has to end before the context is given back. As the first member, gdiplus_ would
    // otherwise be destroyed last, after that release.
    gdiplus_.release();
    if (fromWindow_) {
        Platform::releaseWindowDeviceContext(window_->get(), deviceContext_);
    }
}

void DrawingContext::startGdiplus()
{
    gdiplus_.start();
}

void DrawingContext::selectFont(const SecurityApi::HeapObjectPtr<Font>& font)
{
    // A new font is selected before font_ lets go of the old one, because that may be the last
    // reference and would delete a font still in use by the context.
    Platform::selectObject(deviceContext_, font ? font->get() : nullptr);
    font_ = font;
    metricsValid_ = false;
}

std::string DrawingContext::getTextFace() const
{
    std::u16string face;
    Platform::getTextFace(deviceContext_, face);
    // The face fits the 100 units of the system's buffer.
    if (face.size() > 99) {
        face.resize(99);
    }
    return Platform::utf16ToUtf8(face);
}

const Platform::TextMetrics& DrawingContext::getTextMetrics()
{
    // A failed query leaves metricsValid_ false, so the next call asks GDI again.
    if (!metricsValid_) {
        if (!Platform::getTextMetrics(deviceContext_, metrics_)) {
            SecurityApi::raise<SecurityApi::SimpleException>(
                kSource, "Error in GetTextMetrics (errorCode=" + errorCode());
        }
        metricsValid_ = true;
    }
    return metrics_;
}

Platform::DeviceSize DrawingContext::getTextExtent(const std::string& text) const
{
    Platform::DeviceSize size;
    if (!UnicodeWrapper::getTextExtentPoint32(deviceContext_, Platform::utf8ToUtf16(text), size)) {
        SecurityApi::raise<SecurityApi::SimpleException>(
            kSource, "Error in GetTextExtentPoint32 (errorCode=" + errorCode());
    }
    return size;
}

SecurityApi::HeapObjectPtr<Region> DrawingContext::getClipRegion() const
{
    // GetClipRgn copies into an existing region, so one is created first. The result 1 means it
    // was filled, 0 that the context has no clip region, and anything else is an error.
    auto region = SecurityApi::makeHeapObject<Region>();
    const int32_t result = Platform::getClipRegion(deviceContext_, region->get());
    if (result == 1) {
        return region;
    }
    if (result == 0) {
        return nullptr;
    }
    SecurityApi::raise<SecurityApi::SimpleException>(kSource, "Error in GetClipRgn (errorCode=" +
                                                                  errorCode());
}

void DrawingContext::intersectClip(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // GDI takes edges, not sizes: x 10 with width 50 gives the right edge 60, which is itself
    // outside the rectangle.
    if (Platform::intersectClipRect(deviceContext_, x, y, x + width, y + height) ==
        Platform::RegionError) {
        SecurityApi::raise<SecurityApi::SimpleException>(
            kSource, "Error in IntersectClipRect (errorCode=" + errorCode());
    }
}

void DrawingContext::setClipRegion(const SecurityApi::HeapObjectPtr<Region>& region)
{
    if (Platform::selectClipRegion(deviceContext_, region ? region->get() : nullptr) ==
        Platform::RegionError) {
        SecurityApi::raise<SecurityApi::SimpleException>(
            kSource, "Error in SelectClipRng (errorCode=" + errorCode());
    }
}

} // namespace ZeroradaRudazazUdozar
