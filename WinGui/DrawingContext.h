#pragma once

#include "Common/HeapObject.h"
#include "Common/HeapObjectPtr.h"
#include "Region.h"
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

    // A copy of the clip region; empty when the context has none.
    // SimpleException "Error in GetClipRgn (errorCode=<n>)" on failure.
    SecurityApi::HeapObjectPtr<Region> getClipRegion() const;
    // Limits drawing to the rectangle as well; SimpleException
    // "Error in IntersectClipRect (errorCode=<n>)" on failure.
    void intersectClip(int32_t x, int32_t y, int32_t width, int32_t height);
    // The region becomes the clip region; an empty one removes clipping.
    // SimpleException "Error in SelectClipRng (errorCode=<n>)" on failure.
    void setClipRegion(const SecurityApi::HeapObjectPtr<Region>& region);

private:
    SecurityApi::HeapObjectPtr<WinHandle> window_;
    Platform::DeviceContext* deviceContext_;
    bool fromWindow_ = false;
};

} // namespace ZeroradaRudazazUdozar
