#pragma once

#include "Common/Objects/HeapObjectPtr.h"

namespace SecurityApi {

// Weak pointer: the raw object pointer and a counted reference to the
// object's guard. It never owns a reference to the object itself.
template <class T> class HeapObjectWeakPtr {
public:
    HeapObjectWeakPtr() noexcept = default;

    explicit HeapObjectWeakPtr(T* object) noexcept : object_(object)
    {
        if (object != nullptr && object->getGuard() != nullptr) {
            guard_ = HeapObjectPtr<HeapObjectWeakPtrGuard>::retain(object->getGuard());
        }
    }
    explicit HeapObjectWeakPtr(const HeapObjectPtr<T>& object) noexcept
        : HeapObjectWeakPtr(object.get())
    {
    }

    HeapObjectWeakPtr(const HeapObjectWeakPtr& other) noexcept : object_(other.object_)
    {
        if (other.isValid()) {
            guard_ = other.guard_;
        }
    }

    HeapObjectWeakPtr& operator=(const HeapObjectWeakPtr& other) noexcept
    {
        if (other.isValid()) {
            object_ = other.object_;
            guard_ = other.guard_; // adds the new reference before dropping the old
        } else {
            object_ = nullptr;
            guard_ = nullptr;
        }
        return *this;
    }

    bool isValid() const noexcept { return guard_ && guard_->isAlive(); }

    // The object while it lives, else null. The caller must make sure the
    // object's last release cannot happen while it uses the pointer.
    T* get() const noexcept { return isValid() ? object_ : nullptr; }

    // A strong reference to the object while its count is above 0, else
    // null. Safe on any thread, also while the object is being destroyed:
    // the reference is taken on the guard, never on the object's memory.
    HeapObjectPtr<T> lock() const noexcept
    {
        if (guard_ && guard_->tryAddObjectReference()) {
            return HeapObjectPtr<T>(object_); // adopts the reference just taken
        }
        return HeapObjectPtr<T>();
    }

    void reset() noexcept
    {
        object_ = nullptr;
        guard_ = nullptr;
    }

private:
    T* object_ = nullptr;
    HeapObjectPtr<HeapObjectWeakPtrGuard> guard_;
};

} // namespace SecurityApi
