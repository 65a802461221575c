#include "DrawingContext.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"

#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {
constexpr SecurityApi::ErrorSource kSource{"WinGui/DrawingContext"};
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

} // namespace ZeroradaRudazazUdozar
