/*
 * Implements the reference count and the guard that weak pointers consult. A guard is itself a
 * HeapObject built without a guard, which ends the recursion.
 */
#include "Common/HeapObject.h"

namespace SecurityApi {

HeapObject::HeapObject(int32_t withoutGuard) : count_(1), guard_(nullptr)
{
    if (withoutGuard == 0) {
        guard_ = new HeapObjectWeakPtrGuard(); // adopts the guard's first reference
    }
}

HeapObject::~HeapObject()
{
    if (guard_ != nullptr) {
        // Must precede the drop, which may delete the guard.
        guard_->markDead();
        guard_->dropReference();
        guard_ = nullptr;
    }
}

void HeapObject::addReference() const noexcept
{
    count_.fetch_add(1, std::memory_order_relaxed);
}

void HeapObject::dropReference() const noexcept
{
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

} // namespace SecurityApi
