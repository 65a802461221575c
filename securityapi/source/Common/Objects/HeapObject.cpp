/*
 * Implements intrusive reference counting whose counter lives in the object itself or, for a
 * guarded object, in its guard. Adding, dropping and testing references go through counter(), so
 * callers need not know which.
 */
#include "Common/Objects/HeapObject.h"

namespace SecurityApi {

HeapObject::HeapObject(int32_t withoutGuard) : count_(1), guard_(nullptr)
{
    if (withoutGuard == 0) {
        // The guard passes 1 to this constructor, so it gets no guard of its own and the recursion
        // ends.
        guard_ = new HeapObjectWeakPtrGuard();      // adopts the guard's first reference
        count_.store(0, std::memory_order_relaxed); // the guard counts from here on
    }
}

HeapObject::~HeapObject()
{
    if (guard_ != nullptr) {
        // Must come before dropReference(), which frees the guard when no weak pointer holds it.
        guard_->markDead();
        guard_->dropReference();
        guard_ = nullptr;
    }
}

std::atomic<int32_t>& HeapObject::counter() const noexcept
{
    return guard_ != nullptr ? guard_->objectCount_ : count_;
}

bool HeapObject::incrementWhilePositive(std::atomic<int32_t>& count) noexcept
{
    int32_t current = count.load(std::memory_order_relaxed);
    while (current > 0) {
        // A failed exchange reloads current, so the loop tests for 0 again before retrying.
        if (count.compare_exchange_weak(current, current + 1, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}

void HeapObject::addReference() const noexcept
{
    counter().fetch_add(1, std::memory_order_relaxed);
}

void HeapObject::dropReference() const noexcept
{
    if (counter().fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

bool HeapObject::tryAddReference() const noexcept
{
    return incrementWhilePositive(counter());
}

int32_t HeapObject::getReferenceCount() const noexcept
{
    return counter().load(std::memory_order_acquire);
}

} // namespace SecurityApi
