#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "DrawingContext.h"
#include "platform/Gdi.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// Holds the target and the memory device context; as the first base of
// OffscreenDrawingContext it makes that context before the DrawingContext
// part is built on it.
class OffscreenDrawingContextBase {
public:
    explicit OffscreenDrawingContextBase(SecurityApi::HeapObjectPtr<DrawingContext> target);
    // Deletes the memory context and releases the target.
    virtual ~OffscreenDrawingContextBase();

    OffscreenDrawingContextBase(const OffscreenDrawingContextBase&) = delete;
    OffscreenDrawingContextBase& operator=(const OffscreenDrawingContextBase&) = delete;

protected:
    SecurityApi::HeapObjectPtr<DrawingContext> target_;
    Platform::DeviceContext* memoryDc_;
};

// A paint's drawing surface: a bitmap of the target's size that is copied
// to the target in one step.
class OffscreenDrawingContext : public OffscreenDrawingContextBase, public DrawingContext {
public:
    // The results of the GDI calls are not examined.
    OffscreenDrawingContext(SecurityApi::HeapObjectPtr<DrawingContext> target, int32_t width,
                            int32_t height);
    ~OffscreenDrawingContext() override;

    void copyToTarget();

    int32_t getWidth() const noexcept { return width_; }
    int32_t getHeight() const noexcept { return height_; }

private:
    int32_t width_;
    int32_t height_;
    Platform::GdiObject bitmap_;
    Platform::GdiObject previousBitmap_;
};

} // namespace ZeroradaRudazazUdozar
