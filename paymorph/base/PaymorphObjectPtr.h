#pragma once

#include "base/HeapObject.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Paymorph {

// Counted pointer to a Paymorph::HeapObject. Wrapping a raw pointer takes a
// reference, so `PaymorphObjectPtr<T>(new T(...))` owns a fresh object.
template <class T> class PaymorphObjectPtr {
public:
    PaymorphObjectPtr() noexcept = default;
    PaymorphObjectPtr(std::nullptr_t) noexcept {}
    // Adds a reference to the object (a fresh one goes from 0 to 1). Unlike
    // SecurityApi::HeapObjectPtr(T*), which adopts the caller's reference
    // without adding one.
    explicit PaymorphObjectPtr(T* object) noexcept : ptr_(object) { addRef(ptr_); }

    PaymorphObjectPtr(const PaymorphObjectPtr& other) noexcept : ptr_(other.ptr_) { addRef(ptr_); }
    PaymorphObjectPtr(PaymorphObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr))
    {
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    PaymorphObjectPtr(const PaymorphObjectPtr<U>& other) noexcept : ptr_(other.get())
    {
        addRef(ptr_);
    }

    ~PaymorphObjectPtr() { release(); }

    // The new object gains its reference before the old one loses its own.
    PaymorphObjectPtr& operator=(const PaymorphObjectPtr& other) noexcept
    {
        T* old = ptr_;
        ptr_ = other.ptr_;
        addRef(ptr_);
        dropRef(old);
        return *this;
    }
    PaymorphObjectPtr& operator=(PaymorphObjectPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(ptr_, std::exchange(other.ptr_, nullptr));
            dropRef(old);
        }
        return *this;
    }
    PaymorphObjectPtr& operator=(std::nullptr_t) noexcept
    {
        release();
        return *this;
    }

    void release() noexcept { dropRef(std::exchange(ptr_, nullptr)); }

    T* get() const noexcept { return ptr_; }
    T* operator->() const noexcept { return ptr_; }
    T& operator*() const noexcept { return *ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }

private:
    static void addRef(const T* p) noexcept
    {
        if (p != nullptr) {
            p->addReference();
        }
    }
    static void dropRef(const T* p) noexcept
    {
        if (p != nullptr) {
            p->dropReference();
        }
    }

    T* ptr_ = nullptr;
};

} // namespace Paymorph
