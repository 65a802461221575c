/*
 * Implements a copy-on-write byte string whose handles are a single pointer to a counted heap
 * block, with null standing for empty. Copying a handle only raises the count, and the last
 * release frees the block. The text and number appends funnel into the byte-range append, which
 * makes the block private, sets the new length (growing through resize() when needed) and then
 * copies the bytes in. Lengths are checked before narrowing or adding, so oversized input throws
 * instead of wrapping.
 */
#include "base/PaymorphString.h"

#include "base/Allocation.h"
#include "base/OutOfMemoryException.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

namespace Paymorph {

struct PaymorphString::Block {
    // Number of handles sharing this block; a writer may change the bytes in place only while it
    // is 1.
    std::atomic<int32_t> count;
    int32_t length;
    int32_t capacity;
    // The capacity bytes and the terminating zero follow the header.
    char* bytes() noexcept { return reinterpret_cast<char*>(this + 1); }
    const char* bytes() const noexcept { return reinterpret_cast<const char*>(this + 1); }

    // The extra byte holds the terminating zero, which capacity does not count: capacity 10 takes
    // the header plus 11 bytes.
    static size_t sizeFor(int32_t capacity)
    {
        return sizeof(Block) + static_cast<size_t>(capacity) + 1;
    }
};

namespace {

// Where growth changes from doubling to adding a fixed amount; both rules give 10,000,000 at this
// length, so there is no jump.
constexpr int32_t kLinearGrowthFrom = 5000000;

} // namespace

PaymorphString::Block* PaymorphString::allocateBlock(int32_t capacity)
{
    if (capacity < 0) {
        throw OutOfMemoryException();
    }
    void* memory = reallocate(nullptr, Block::sizeFor(capacity));
    Block* block = static_cast<Block*>(memory);
    // The memory is raw, so the atomic is constructed in place; release() runs the matching
    // destructor before freeing.
    new (&block->count) std::atomic<int32_t>(1);
    block->length = 0;
    block->capacity = capacity;
    block->bytes()[0] = '\0';
    return block;
}

PaymorphString::Block* PaymorphString::copyBlock(const Block* source, int32_t capacity)
{
    Block* block = allocateBlock(capacity);
    // Copies exactly length bytes, so zeros inside the data survive; capacity must be at least the
    // source's length.
    std::memcpy(block->bytes(), source->bytes(), static_cast<size_t>(source->length));
    block->length = source->length;
    block->bytes()[block->length] = '\0';
    return block;
}

int32_t PaymorphString::checkedLength(size_t size)
{
    // Compared as size_t, before the cast could turn a large size into a negative or shortened
    // length.
    if (size > static_cast<size_t>(INT32_MAX)) {
        throw OutOfMemoryException();
    }
    return static_cast<int32_t>(size);
}

PaymorphString::PaymorphString(const char* text)
{
    const size_t n = text == nullptr ? 0 : std::strlen(text);
    // Null and "" both leave the handle without a block, so no memory is allocated for them.
    if (n > 0) {
        *this = create(text, checkedLength(n));
    }
}

PaymorphString PaymorphString::create(const char* bytes, int32_t length)
{
    // Zero and negative lengths give the empty handle, and bytes is not read.
    if (length <= 0) {
        return PaymorphString();
    }
    Block* block = allocateBlock(length);
    std::memcpy(block->bytes(), bytes, static_cast<size_t>(length));
    block->length = length;
    block->bytes()[length] = '\0';
    return PaymorphString(block);
}

PaymorphString::PaymorphString(const PaymorphString& other) noexcept : block_(other.block_)
{
    if (block_ != nullptr) {
        // Relaxed order is enough because the source handle already keeps the block alive during
        // the increment.
        block_->count.fetch_add(1, std::memory_order_relaxed);
    }
}

PaymorphString::PaymorphString(PaymorphString&& other) noexcept : block_(other.block_)
{
    other.block_ = nullptr;
}

PaymorphString& PaymorphString::operator=(const PaymorphString& other) noexcept
{
    // Equal pointers cover self-assignment and handles that already share a block; the count is
    // right as it stands.
    if (block_ != other.block_) {
        // The temporary takes the new share, which is then moved into this handle; clearing
        // copy.block_ keeps its destructor from dropping that share.
        PaymorphString copy(other);
        release();
        block_ = copy.block_;
        copy.block_ = nullptr;
    }
    return *this;
}

PaymorphString& PaymorphString::operator=(PaymorphString&& other) noexcept
{
    if (this != &other) {
        release();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

PaymorphString::~PaymorphString()
{
    release();
}

void PaymorphString::release() noexcept
{
    if (block_ != nullptr) {
        // fetch_sub returns the old count: 2 means another handle remains, 1 means this was the
        // last and the block is freed.
        if (block_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            block_->count.~atomic();
            deallocate(block_);
        }
        block_ = nullptr;
    }
}

int32_t PaymorphString::length() const noexcept
{
    return block_ == nullptr ? 0 : block_->length;
}

int32_t PaymorphString::capacity() const noexcept
{
    return block_ == nullptr ? 0 : block_->capacity;
}

const char* PaymorphString::c_str() const noexcept
{
    return block_ == nullptr ? "" : block_->bytes();
}

bool PaymorphString::equals(const char* text) const noexcept
{
    const size_t n = text == nullptr ? 0 : std::strlen(text);
    // Lengths are compared first, so memcmp stays inside both buffers, and a string with an
    // embedded zero does not match its shorter prefix.
    return static_cast<size_t>(length()) == n &&
           std::memcmp(c_str(), text == nullptr ? "" : text, n) == 0;
}

bool PaymorphString::equals(const PaymorphString& other) const noexcept
{
    return length() == other.length() &&
           std::memcmp(c_str(), other.c_str(), static_cast<size_t>(length())) == 0;
}

void PaymorphString::unshare()
{
    // The acquire load pairs with the decrement in release(), so another handle's earlier use of
    // the block is finished before this one writes in place.
    if (block_ == nullptr || block_->count.load(std::memory_order_acquire) <= 1) {
        return;
    }
    if (block_->length == 0) {
        release();
        return;
    }
    // Copied before the old share is dropped: if the allocation throws, the string still holds its
    // former content.
    Block* own = copyBlock(block_, block_->length);
    release();
    block_ = own;
}

void PaymorphString::setLength(int32_t length)
{
    if (block_ == nullptr || block_->capacity < length) {
        resize(length);
        return;
    }
    block_->length = length;
    block_->bytes()[length] = '\0';
}

void PaymorphString::resize(int32_t length)
{
    if (block_ == nullptr) {
        Block* block = allocateBlock(length);
        block->length = length;
        block->bytes()[length] = '\0';
        block_ = block;
        return;
    }
    if (block_->count.load(std::memory_order_acquire) > 1) {
        Block* own = copyBlock(block_, block_->length);
        release();
        block_ = own;
    }
    // The unsigned comparison makes a negative length larger than any capacity, so it falls
    // through to the throw below.
    if (static_cast<uint32_t>(length) <= static_cast<uint32_t>(block_->capacity)) {
        block_->length = length;
        block_->bytes()[length] = '\0';
        return;
    }
    // Computed in 64 bits so the sum cannot overflow: 11 bytes ask for a capacity of 22, 6,000,000
    // for 11,000,000. Bytes past the old content are not filled here; append() writes them.
    const int64_t wanted = length < kLinearGrowthFrom
                               ? 2 * static_cast<int64_t>(length)
                               : static_cast<int64_t>(length) + kLinearGrowthFrom;
    if (length < 0 || wanted > INT32_MAX) {
        throw OutOfMemoryException();
    }
    const int32_t capacity = static_cast<int32_t>(wanted);
    // On failure reallocate() raises and leaves the old block untouched.
    Block* grown = static_cast<Block*>(reallocate(block_, Block::sizeFor(capacity)));
    block_ = grown;
    block_->capacity = capacity;
    block_->length = length;
    block_->bytes()[length] = '\0';
}

PaymorphString& PaymorphString::append(const void* bytes, int32_t length)
{
    if (length <= 0) {
        return *this;
    }
    // std::less orders pointers into unrelated objects, which the built-in < does not guarantee.
    const std::less<const void*> before;
    if (block_ != nullptr && !before(bytes, block_->bytes()) &&
        before(bytes, block_->bytes() + block_->capacity + 1)) {
        // The bytes lie in this string's own block, which may move: copy first.
        const PaymorphString source = create(static_cast<const char*>(bytes), length);
        // The recursion ends after one step, because source has a block of its own outside this
        // string's range.
        return append(source);
    }
    unshare();
    const int32_t old = this->length();
    // Added in 64 bits, since two valid lengths can exceed INT32_MAX together.
    if (static_cast<int64_t>(old) + length > INT32_MAX) {
        throw OutOfMemoryException();
    }
    setLength(old + length);
    std::memmove(block_->bytes() + old, bytes, static_cast<size_t>(length));
    return *this;
}

PaymorphString& PaymorphString::append(const char* text)
{
    if (text == nullptr) {
        return *this;
    }
    return append(text, checkedLength(std::strlen(text)));
}

PaymorphString& PaymorphString::append(const PaymorphString& other)
{
    if (other.length() == 0) {
        return *this;
    }
    // Appending a string to itself: keep the source alive and unchanged.
    const PaymorphString source(other);
    return append(source.c_str(), source.length());
}

PaymorphString& PaymorphString::appendChar(char c)
{
    // c is a local copy, so its address never lies in this string's block.
    return append(&c, 1);
}

PaymorphString& PaymorphString::appendInt(int32_t value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return append(buffer);
}

PaymorphString& PaymorphString::appendUnsigned(uint32_t value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%u", value);
    return append(buffer);
}

PaymorphString& PaymorphString::appendLong(int32_t value)
{
    return appendInt(value);
}

PaymorphString& PaymorphString::appendInt64(int64_t value)
{
    // The longest value, -9223372036854775808, needs 20 characters and the zero, well within the
    // buffer.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
    return append(buffer);
}

} // namespace Paymorph
