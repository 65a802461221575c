#pragma once

#include "Common/Objects/HeapObject.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace SecurityApi {

// Storage of a growable array: count, capacity and a shared element block
// with an 8-byte header (size in bytes, own reference count). Embedded
// directly by classes that need a private list; HeapArray adds the counted
// object around it. The owner serialises add() and releaseAll().
template <class T> class HeapArrayStorage {
public:
    HeapArrayStorage() noexcept = default;
    explicit HeapArrayStorage(uint32_t n)
    {
        reserveExactly(n + 10);
        for (uint32_t i = 0; i < n; ++i) {
            new (element(i)) T();
            count_ = i + 1;
        }
    }
    ~HeapArrayStorage() { releaseAll(); }

    HeapArrayStorage(const HeapArrayStorage&) = delete;
    HeapArrayStorage& operator=(const HeapArrayStorage&) = delete;

    // Appends a copy; returns the index it got. Capacity grows to 2n + 2
    // whenever n + 1 reaches it, so one place always stays free.
    uint32_t add(const T& value)
    {
        if (count_ + 1 >= capacity_) {
            reserveExactly(2 * count_ + 2);
        }
        new (element(count_)) T(value);
        return count_++;
    }

    T& operator[](uint32_t index) noexcept { return *element(index); }
    const T& operator[](uint32_t index) const noexcept { return *element(index); }

    uint32_t getCount() const noexcept { return count_; }
    uint32_t getCapacity() const noexcept { return capacity_; }

    // Destroys the elements, lowest index first, then releases the block.
    void releaseAll() noexcept
    {
        for (uint32_t i = 0; i < count_; ++i) {
            element(i)->~T();
        }
        count_ = 0;
        capacity_ = 0;
        if (block_ != nullptr) {
            Header* header = static_cast<Header*>(block_);
            if (header->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                ::operator delete(block_);
            }
            block_ = nullptr;
        }
    }

    T* begin() noexcept { return count_ ? element(0) : nullptr; }
    T* end() noexcept { return count_ ? element(0) + count_ : nullptr; }

private:
    struct Header {
        uint32_t size;
        std::atomic<int32_t> references;
    };
    static constexpr size_t kElementOffset = std::max<size_t>(sizeof(Header), alignof(T));
    static_assert(sizeof(Header) == 8);
    static_assert(alignof(T) <= alignof(std::max_align_t));

    T* element(uint32_t index) const noexcept
    {
        return reinterpret_cast<T*>(static_cast<char*>(block_) + kElementOffset) + index;
    }

    // Resizes the block to exactly `places` elements. Elements are moved, not
    // copied bytewise, so types that point into themselves stay valid.
    void reserveExactly(uint32_t places)
    {
        const size_t bytes = static_cast<size_t>(places) * sizeof(T);
        if (block_ != nullptr && static_cast<Header*>(block_)->size == bytes) {
            return;
        }
        void* fresh = ::operator new(kElementOffset + bytes); // throws std::bad_alloc
        Header* header = new (fresh) Header{static_cast<uint32_t>(bytes), {1}};
        (void)header;
        T* target = reinterpret_cast<T*>(static_cast<char*>(fresh) + kElementOffset);
        for (uint32_t i = 0; i < count_; ++i) {
            new (target + i) T(std::move(*element(i)));
            element(i)->~T();
        }
        if (block_ != nullptr) {
            ::operator delete(block_);
        }
        block_ = fresh;
        capacity_ = places;
    }

    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    void* block_ = nullptr;
};

// Counted growable array of values or counted pointers.
template <class T> class HeapArray : public HeapObject {
public:
    HeapArray() = default;
    explicit HeapArray(uint32_t n) : storage_(n) {}

    uint32_t add(const T& value) { return storage_.add(value); }
    T& operator[](uint32_t index) noexcept { return storage_[index]; }
    const T& operator[](uint32_t index) const noexcept { return storage_[index]; }
    uint32_t getCount() const noexcept { return storage_.getCount(); }
    uint32_t getCapacity() const noexcept { return storage_.getCapacity(); }
    void releaseAll() noexcept { storage_.releaseAll(); }

private:
    HeapArrayStorage<T> storage_;
};

} // namespace SecurityApi
