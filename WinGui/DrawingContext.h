#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Font.h"
#include "GdiplusHolder.h"
#include "Region.h"
#include "platform/GdiText.h"

#include "WinHandle.h"
#include "platform/PrintDevice.h"
#include <string>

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

    // Selects the font and keeps it as the current one; the cached text
    // metrics go.
    void selectFont(const SecurityApi::HeapObjectPtr<Font>& font);
    const SecurityApi::HeapObjectPtr<Font>& getCurrentFont() const noexcept { return font_; }
    // The face of the selected font, UTF-8.
    std::string getTextFace() const;
    // Of the selected font, taken once per font; SimpleException
    // "Error in GetTextMetrics (errorCode=<n>)" on failure.
    const Platform::TextMetrics& getTextMetrics();
    // Width and height of the UTF-8 text; SimpleException
    // "Error in GetTextExtentPoint32 (errorCode=<n>)" on failure.
    Platform::DeviceSize getTextExtent(const std::string& text) const;

    // Starts GDI+ for drawing on this context unless it runs for it
    // already; it runs until the context goes.
    void startGdiplus();
    bool isGdiplusStarted() const noexcept { return gdiplus_.isHeld(); }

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
    GdiplusHolder gdiplus_;
    SecurityApi::HeapObjectPtr<WinHandle> window_;
    Platform::DeviceContext* deviceContext_;
    bool fromWindow_ = false;
    SecurityApi::HeapObjectPtr<Font> font_;
    Platform::TextMetrics metrics_;
    bool metricsValid_ = false;
};

} // namespace ZeroradaRudazazUdozar
