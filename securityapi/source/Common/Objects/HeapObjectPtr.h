#pragma once

#include "Common/Objects/HeapObject.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace SecurityApi {

// Strong counted pointer. Constructed from a raw pointer it adopts the
// reference that object creation made; use retain() to add one instead.
template <class T> class HeapObjectPtr {
public:
    using element_type = T;

    HeapObjectPtr() noexcept = default;
    HeapObjectPtr(std::nullptr_t) noexcept {}
    // Adopts the reference the caller already holds: it adds NO reference
    // (a fresh object's count of 1 becomes this pointer's). Unlike
    // Paymorph::PaymorphObjectPtr(T*), which adds one. To share an object
    // that is owned elsewhere, use retain().
    explicit HeapObjectPtr(T* adopted) noexcept : ptr_(adopted) {}

    HeapObjectPtr(const HeapObjectPtr& other) noexcept : ptr_(other.ptr_) { addRef(ptr_); }
    HeapObjectPtr(HeapObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}

    // Counted pointer to a base class of the same object (adds one reference).
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    HeapObjectPtr(const HeapObjectPtr<U>& other) noexcept : ptr_(other.get())
    {
        addRef(ptr_);
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    HeapObjectPtr(HeapObjectPtr<U>&& other) noexcept : ptr_(other.detach())
    {
    }

    ~HeapObjectPtr() { release(); }

    // The new reference is added before the old one is dropped, so assigning
    // a pointer to the same object never destroys it.
    HeapObjectPtr& operator=(const HeapObjectPtr& other) noexcept
    {
        T* old = ptr_;
        ptr_ = other.ptr_;
        addRef(ptr_);
        dropRef(old);
        return *this;
    }
    HeapObjectPtr& operator=(HeapObjectPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = ptr_;
            ptr_ = std::exchange(other.ptr_, nullptr);
            dropRef(old);
        }
        return *this;
    }
    HeapObjectPtr& operator=(std::nullptr_t) noexcept
    {
        release();
        return *this;
    }

    // A new counted pointer to an object that is already owned elsewhere.
    static HeapObjectPtr retain(T* object) noexcept
    {
        addRef(object);
        return HeapObjectPtr(object);
    }

    void release() noexcept { dropRef(std::exchange(ptr_, nullptr)); }
    // Gives up the held reference without dropping it.
    T* detach() noexcept { return std::exchange(ptr_, nullptr); }

    T* get() const noexcept { return ptr_; }
    T& operator*() const noexcept { return *ptr_; }
    T* operator->() const noexcept { return ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }
    bool isNull() const noexcept { return ptr_ == nullptr; }

    // Counted pointer to a derived class of the same object; null when the
    // object is not of that class.
    template <class U> HeapObjectPtr<U> cast() const noexcept
    {
        return HeapObjectPtr<U>::retain(dynamic_cast<U*>(ptr_));
    }

    friend bool operator==(const HeapObjectPtr& a, std::nullptr_t) noexcept
    {
        return a.ptr_ == nullptr;
    }
    template <class U> bool operator==(const HeapObjectPtr<U>& other) const noexcept
    {
        return ptr_ == other.get();
    }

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

// The factory form of counted classes: creates the object and adopts its
// first reference.
template <class T, class... Args> HeapObjectPtr<T> makeHeapObject(Args&&... args)
{
    return HeapObjectPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace SecurityApi
