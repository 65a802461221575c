#include "DrawingContext.h"

#include "Common/SimpleException.h"

#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

DrawingContext::DrawingContext(SecurityApi::HeapObjectPtr<WinHandle> window,
                               Platform::DeviceContext* deviceContext)
    : window_(std::move(window)), deviceContext_(deviceContext)
{
    if (deviceContext_ == nullptr && window_) {
        deviceContext_ = Platform::getWindowDeviceContext(window_->get());
        fromWindow_ = deviceContext_ != nullptr;
    }
    if (deviceContext_ == nullptr) {
        throw SecurityApi::SimpleException(
            "Error in GetDC (errorCode=" + std::to_string(Platform::getLastWindowError()) + ")",
            __LINE__, "WinGui/DrawingContext");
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
