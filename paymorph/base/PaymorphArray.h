#pragma once

#include "base/Allocation.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace Paymorph {

// The library's growable array, used as a plain member. Elements are stored
// by value. Before an element is added the array grows when count + 1 is not
// below the capacity, to 2 × (count + 1) places: starting empty the
// capacities run 2, 4, 8, ... and one place always stays free.
template <class T> class PaymorphArray {
public:
    PaymorphArray() noexcept = default;
    PaymorphArray(const PaymorphArray& other) : PaymorphArray()
    {
        for (int32_t i = 0; i < other.count_; ++i) {
            add(other.buffer_[i]);
        }
    }
    PaymorphArray(PaymorphArray&& other) noexcept { swap(other); }
    PaymorphArray& operator=(PaymorphArray&& other) noexcept
    {
        PaymorphArray taken(std::move(other));
        swap(taken);
        return *this;
    }
    PaymorphArray& operator=(const PaymorphArray& other)
    {
        if (this != &other) {
            PaymorphArray copy(other);
            swap(copy);
        }
        return *this;
    }
    ~PaymorphArray()
    {
        clear();
        deallocate(buffer_);
    }

    void add(const T& value)
    {
        if (count_ + 1 >= capacity_) {
            grow(2 * (count_ + 1));
        }
        new (buffer_ + count_) T(value);
        ++count_;
    }

    // Indexes are the caller's responsibility, as with a plain array.
    T get(int32_t index) const { return buffer_[index]; }
    T& operator[](int32_t index) noexcept { return buffer_[index]; }
    const T& operator[](int32_t index) const noexcept { return buffer_[index]; }

    void removeAt(int32_t index)
    {
        for (int32_t i = index; i + 1 < count_; ++i) {
            buffer_[i] = std::move(buffer_[i + 1]);
        }
        buffer_[count_ - 1].~T();
        --count_;
    }

    // Destroys the elements; the buffer stays for reuse.
    void clear() noexcept
    {
        for (int32_t i = 0; i < count_; ++i) {
            buffer_[i].~T();
        }
        count_ = 0;
    }

    int32_t getCount() const noexcept { return count_; }
    int32_t getCapacity() const noexcept { return capacity_; }

    void swap(PaymorphArray& other) noexcept
    {
        std::swap(count_, other.count_);
        std::swap(capacity_, other.capacity_);
        std::swap(buffer_, other.buffer_);
    }

private:
    void grow(int32_t places)
    {
        if constexpr (std::is_trivially_copyable_v<T>) {
            buffer_ = static_cast<T*>(reallocate(buffer_, sizeof(T) * static_cast<size_t>(places)));
        } else {
            // Elements are moved one by one: a bytewise move is only sound
            // for trivially copyable types.
            T* fresh =
                static_cast<T*>(reallocate(nullptr, sizeof(T) * static_cast<size_t>(places)));
            for (int32_t i = 0; i < count_; ++i) {
                new (fresh + i) T(std::move(buffer_[i]));
                buffer_[i].~T();
            }
            deallocate(buffer_);
            buffer_ = fresh;
        }
        capacity_ = places;
    }

    int32_t count_ = 0;
    int32_t capacity_ = 0;
    T* buffer_ = nullptr;
};

} // namespace Paymorph
