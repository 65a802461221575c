#pragma once

#include "base/NonCopyable.h"

#include <atomic>
#include <cstdint>

namespace Paymorph {

// Counted base of the library's shared objects. Unlike the security library's
// objects a new one starts with count 0: the PaymorphObjectPtr that wraps it
// takes the first reference.
class HeapObject : public NonCopyable {
public:
    HeapObject() noexcept = default;
    virtual ~HeapObject();

    void addReference() const noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference and destroys the object when it was the last.
    void dropReference() const noexcept
    {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }
    int32_t getReferenceCount() const noexcept { return count_.load(std::memory_order_acquire); }

private:
    mutable std::atomic<int32_t> count_{0};
};

} // namespace Paymorph
