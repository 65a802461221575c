#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Paymorph {

// The library's copy-on-write byte string: one pointer to a shared block
// (count, length, capacity, bytes, terminating zero) or null for the empty
// string. Copies share the block; every writing operation first makes the
// block private. Text is ISO-8859-1, but any bytes may be held.
class PaymorphString {
public:
    PaymorphString() noexcept = default;
    // Texts and byte ranges longer than a length can say (2^31 - 1 bytes)
    // are refused with OutOfMemoryException, never cut to what fits.
    PaymorphString(const char* text);
    static PaymorphString create(const char* bytes, int32_t length);
    static PaymorphString create(std::string_view bytes)
    {
        return create(bytes.data(), checkedLength(bytes.size()));
    }

    PaymorphString(const PaymorphString& other) noexcept;
    PaymorphString(PaymorphString&& other) noexcept;
    PaymorphString& operator=(const PaymorphString& other) noexcept;
    PaymorphString& operator=(PaymorphString&& other) noexcept;
    ~PaymorphString();

    // Drops this handle's share of the block; the string becomes empty.
    void release() noexcept;

    int32_t length() const noexcept;
    // Bytes the block holds without growing; 0 for the empty handle.
    int32_t capacity() const noexcept;
    // The bytes, always zero-terminated; "" for the empty handle.
    const char* c_str() const noexcept;
    std::string_view view() const noexcept { return {c_str(), static_cast<size_t>(length())}; }
    bool isEmpty() const noexcept { return length() == 0; }

    bool equals(const char* text) const noexcept;
    bool equals(const PaymorphString& other) const noexcept;

    // Makes the block private to this handle (copy on write).
    void unshare();
    // Sets the length, growing through resize() when the block is too small.
    // Callers unshare first.
    void setLength(int32_t length);
    // Gives the string `length` bytes: the capacity follows the requested
    // length (twice it below 5,000,000 bytes, plus 5,000,000 above) and never
    // shrinks.
    void resize(int32_t length);

    PaymorphString& append(const void* bytes, int32_t length);
    PaymorphString& append(const char* text);
    PaymorphString& append(const PaymorphString& other);
    PaymorphString& append(std::string_view bytes)
    {
        return append(bytes.data(), checkedLength(bytes.size()));
    }
    PaymorphString& appendChar(char c);
    PaymorphString& appendInt(int32_t value);
    PaymorphString& appendUnsigned(uint32_t value);
    PaymorphString& appendLong(int32_t value);
    PaymorphString& appendInt64(int64_t value);

private:
    struct Block;

    static int32_t checkedLength(size_t size);

    explicit PaymorphString(Block* block) noexcept : block_(block) {}
    static Block* allocateBlock(int32_t capacity);
    static Block* copyBlock(const Block* source, int32_t capacity);

    Block* block_ = nullptr;
};

} // namespace Paymorph
