#pragma once

#include "Common/Values/ByteArray.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// A text that may be a secret (a PIN, a password), in memory that is
// overwritten with zeros before it is given back: when the text is
// replaced, when it grows out of its buffer, when it shrinks (the part it
// gave up) and when the object goes. No short-string buffer inside the
// object keeps a copy, and it is neither copied nor moved. The text stays
// readable for as long as its holder keeps it, so a secret typed on one page
// can be read after the pages that follow.
//
// The allocator is for the tests, which watch what is given back.
template <class Allocator = std::allocator<char>> class BasicSecretText {
public:
    BasicSecretText() = default;
    explicit BasicSecretText(const Allocator& allocator) : allocator_(allocator) {}
    ~BasicSecretText() { release(); }
    BasicSecretText(const BasicSecretText&) = delete;
    BasicSecretText& operator=(const BasicSecretText&) = delete;

    std::string_view view() const noexcept { return std::string_view(data_, size_); }
    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    // In a buffer of its own: the one of the text before is wiped and given
    // back.
    void assign(std::string_view text)
    {
        release();
        if (!text.empty()) {
            data_ = allocate(text.size());
            capacity_ = text.size();
            std::memcpy(data_, text.data(), text.size());
            size_ = text.size();
        }
    }

    void insert(size_t offset, std::string_view text)
    {
        if (text.empty()) {
            return;
        }
        if (size_ + text.size() > capacity_) {
            grow(size_ + text.size());
        }
        std::memmove(data_ + offset + text.size(), data_ + offset, size_ - offset);
        std::memcpy(data_ + offset, text.data(), text.size());
        size_ += text.size();
    }

    void erase(size_t offset, size_t count)
    {
        if (count == 0) {
            return;
        }
        std::memmove(data_ + offset, data_ + offset + count, size_ - offset - count);
        size_ -= count;
        SecurityApi::wipeMemory(data_ + size_, count);
    }

    void clear() { release(); }

private:
    char* allocate(size_t count)
    {
        return std::allocator_traits<Allocator>::allocate(allocator_, count);
    }

    void grow(size_t needed)
    {
        const size_t capacity = needed < 2 * capacity_ ? 2 * capacity_ : needed;
        char* data = allocate(capacity);
        if (size_ != 0) {
            std::memcpy(data, data_, size_);
        }
        const size_t size = size_;
        release();
        data_ = data;
        capacity_ = capacity;
        size_ = size;
    }

    void release() noexcept
    {
        if (data_ != nullptr) {
            SecurityApi::wipeMemory(data_, capacity_);
            std::allocator_traits<Allocator>::deallocate(allocator_, data_, capacity_);
        }
        data_ = nullptr;
        size_ = 0;
        capacity_ = 0;
    }

    Allocator allocator_;
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

using SecretText = BasicSecretText<>;

} // namespace ZeroradaRudazazUdozar
