#include "Common/EbicsA00xHashFilter.h"

#include "Common/ByteBuffer.h"

#include <cstdint>
#include <cstring>

namespace SecurityApi {

namespace {

constexpr bool isDropped(unsigned char c) noexcept
{
    return c == 0x0D || c == 0x0A || c == 0x1A;
}

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// True when one of the eight bytes of v equals b (exact for "any byte").
constexpr bool hasByte(uint64_t v, unsigned char b) noexcept
{
    const uint64_t x = v ^ (kOnes * b);
    return ((x - kOnes) & ~x & kHighs) != 0;
}

} // namespace

size_t EbicsA00xHashFilter::copyWithoutLineBreaks(const unsigned char* in, size_t length,
                                                  unsigned char* out) noexcept
{
    // Order data is mostly long lines: test eight bytes at a time and copy
    // words without a line break whole.
    size_t written = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        if (!hasByte(word, 0x0D) && !hasByte(word, 0x0A) && !hasByte(word, 0x1A)) {
            std::memcpy(out + written, &word, 8);
            written += 8;
            continue;
        }
        for (size_t k = i; k < i + 8; ++k) {
            if (!isDropped(in[k])) {
                out[written++] = in[k];
            }
        }
    }
    for (; i < length; ++i) {
        if (!isDropped(in[i])) {
            out[written++] = in[i];
        }
    }
    return written;
}

ByteArray EbicsA00xHashFilter::filter(const ByteArray& chunk)
{
    ByteBuffer result(chunk.size(), chunk.isSensitive());
    const size_t kept = copyWithoutLineBreaks(chunk.get(), chunk.size(), result.data());
    result.extend(static_cast<uint32_t>(kept)); // counts the bytes written in place
    return result.toByteArray();
}

} // namespace SecurityApi
