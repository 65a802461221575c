#pragma once

#include "Common/Values/ByteArray.h"

namespace SecurityApi {

// A ByteArray with a separate used size, for data that arrives in pieces.
// The inherited length is the capacity. Growth is exact (used + n): callers
// that append many small pieces reserve a capacity up front.
//
// The base is private: seen as a ByteArray, the buffer's spare capacity
// would pass for content and ByteArray::clear would bypass the used size.
// content(), moveTo() and toByteArray() hand out the used bytes only.
class ByteBuffer : private ByteArray {
public:
    explicit ByteBuffer(bool sensitive = false);
    ByteBuffer(uint32_t capacity, bool sensitive);

    void append(const ByteArray& bytes);
    void append(unsigned char byte);
    void append(const void* bytes, uint32_t count);
    // Makes room for n more bytes and counts them as used; the caller writes
    // them through data().
    void extend(uint32_t n);

    unsigned char* data() noexcept { return get(); }
    const unsigned char* data() const noexcept { return get(); }
    uint32_t size() const noexcept { return used_; }
    uint32_t capacity() const noexcept { return ByteArray::size(); }
    void clear() noexcept { used_ = 0; }
    void truncate(uint32_t n);

    using ByteArray::hasStorage;
    using ByteArray::isSensitive;
    using ByteArray::setSensitive;

    // A copy of the used bytes, sensitive when the buffer is.
    ByteArray content() const;
    // Hands the used bytes to the target; the buffer holds no storage after.
    void moveTo(ByteArray& target);
    ByteArray toByteArray();

private:
    void grow(uint32_t n);

    uint32_t used_ = 0;
};

} // namespace SecurityApi
