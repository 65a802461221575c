/*
 * Collects bytes at the front of a ByteArray, with used_ marking where the content ends and the
 * next append begins. Storage grows when needed, and the finished content is either copied out or
 * handed over with its block.
 */
#include "Common/Values/ByteBuffer.h"

#include <cstring>
#include <limits>

namespace SecurityApi {

ByteBuffer::ByteBuffer(bool sensitive)
{
    if (sensitive) {
        setSensitive();
    }
}

ByteBuffer::ByteBuffer(uint32_t capacity, bool sensitive) : ByteArray(capacity, 0)
{
    if (sensitive) {
        setSensitive();
    }
}

void ByteBuffer::grow(uint32_t n)
{
    // Rejects a total beyond 32 bits, which would otherwise wrap to a small size and let the copy
    // run past the block.
    if (uint64_t(used_) + n > std::numeric_limits<uint32_t>::max()) {
        throw std::bad_alloc();
    }
    const uint32_t needed = used_ + n;
    if (needed <= capacity()) {
        return;
    }
    // Grows to exactly the needed size, so reserving capacity up front saves repeated copying.
    auto fresh = allocate(needed);
    std::memset(fresh.get(), 0, needed);
    if (capacity() != 0) {
        std::memcpy(fresh.get(), get(), capacity());
    }
    adopt(std::move(fresh), needed);
}

void ByteBuffer::append(const void* bytes, uint32_t count)
{
    grow(count);
    if (count != 0) {
        std::memcpy(get() + used_, bytes, count);
    }
    used_ += count;
}

void ByteBuffer::append(const ByteArray& bytes)
{
    // One sensitive part makes the whole buffer sensitive.
    if (bytes.isSensitive()) {
        setSensitive();
    }
    append(bytes.get(), bytes.size());
}

void ByteBuffer::append(unsigned char byte)
{
    append(&byte, 1);
}

void ByteBuffer::extend(uint32_t n)
{
    grow(n);
    used_ += n;
}

void ByteBuffer::truncate(uint32_t n)
{
    if (n < capacity()) {
        ByteArray::remove(n, capacity() - n);
        used_ = n;
    }
}

ByteArray ByteBuffer::content() const
{
    return ByteArray(get(), used_, isSensitive());
}

void ByteBuffer::moveTo(ByteArray& target)
{
    // Cuts the spare capacity first: with capacity 16 and 5 bytes used, the target receives 5
    // bytes, not 16.
    truncate(used_);
    target.moveFrom(*this);
    used_ = 0;
}

ByteArray ByteBuffer::toByteArray()
{
    ByteArray result;
    moveTo(result);
    return result;
}

} // namespace SecurityApi
