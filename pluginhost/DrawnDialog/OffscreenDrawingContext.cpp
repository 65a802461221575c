/*
 * Gives a paint a memory bitmap to draw on and copies it to the target with one blit. The memory
 * context comes first, then the DrawingContext part on top of it, then the bitmap selected into
 * it, and destruction runs the other way round.
 */
#include "OffscreenDrawingContext.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

OffscreenDrawingContextBase::OffscreenDrawingContextBase(
    SecurityApi::HeapObjectPtr<DrawingContext> target)
    : target_(std::move(target)), memoryDc_(Platform::createCompatibleDc(target_->get()))
{
}

OffscreenDrawingContextBase::~OffscreenDrawingContextBase()
{
    Platform::deleteDc(memoryDc_);
}

OffscreenDrawingContext::OffscreenDrawingContext(SecurityApi::HeapObjectPtr<DrawingContext> target,
                                                 int32_t width, int32_t height)
    : OffscreenDrawingContextBase(std::move(target)), DrawingContext(nullptr, memoryDc_),
      width_(width), height_(height),
      bitmap_(Platform::createCompatibleBitmap(target_->get(), width, height)),
      previousBitmap_(Platform::selectObject(memoryDc_, bitmap_))
{
}

OffscreenDrawingContext::~OffscreenDrawingContext()
{
    // GDI does not delete a bitmap that is still selected into a context, so the previous one goes
    // back first.
    Platform::selectObject(memoryDc_, previousBitmap_);
    Platform::deleteObject(bitmap_);
}

void OffscreenDrawingContext::copyToTarget()
{
    Platform::bitBlt(target_->get(), 0, 0, width_, height_, memoryDc_, 0, 0,
                     Platform::RasterSourceCopy);
}

} // namespace ZeroradaRudazazUdozar
