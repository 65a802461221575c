#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "WinHandle.h"
#include "platform/PrintDevice.h"

namespace ZeroradaRudazazUdozar {

// A device context to draw on: a printer's (given by its owner, who also
// deletes it) or a window's (taken here and given back on release).
class DrawingContext : public SecurityApi::HeapObject {
public:
    // With no device context, the window's is taken; SimpleException
    // "Error in GetDC (errorCode=<n>)" when there is none. The background
    // mode of the context becomes transparent.
    DrawingContext(SecurityApi::HeapObjectPtr<WinHandle> window,
                   Platform::DeviceContext* deviceContext);
    ~DrawingContext() override;

    Platform::DeviceContext* get() const noexcept { return deviceContext_; }
    const SecurityApi::HeapObjectPtr<WinHandle>& getWindow() const noexcept { return window_; }

private:
    SecurityApi::HeapObjectPtr<WinHandle> window_;
    Platform::DeviceContext* deviceContext_;
    bool fromWindow_ = false;
};

} // namespace ZeroradaRudazazUdozar
