#include "DrawingContext.h"

#include "Common/Raise.h"
#include "Common/SimpleException.h"
#include "platform/Gdi.h"

#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {
constexpr SecurityApi::ErrorSource kSource{"WinGui/DrawingContext"};

std::string errorCode()
{
    return std::to_string(Platform::getLastWindowError()) + ")";
}
} // namespace

DrawingContext::DrawingContext(SecurityApi::HeapObjectPtr<WinHandle> window,
                               Platform::DeviceContext* deviceContext)
    : window_(std::move(window)), deviceContext_(deviceContext)
{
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
    if (fromWindow_) {
        Platform::releaseWindowDeviceContext(window_->get(), deviceContext_);
    }
}

SecurityApi::HeapObjectPtr<Region> DrawingContext::getClipRegion() const
{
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
