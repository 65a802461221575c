#include "Common/Crypto/EbicsA00xHashFilter.h"

#include "Common/Values/ByteBuffer.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace SecurityApi {

namespace {

constexpr bool isDropped(unsigned char c) noexcept
{
    return c == 0x0D || c == 0x0A || c == 0x1A;
}

// Copies the bytes of in[0, length) that are kept; always writes the byte
// and advances only past kept ones, so there is no branch per byte.
inline size_t compact(const unsigned char* in, size_t length, unsigned char* out) noexcept
{
    size_t written = 0;
    for (size_t k = 0; k < length; ++k) {
        out[written] = in[k];
        written += isDropped(in[k]) ? 0 : 1;
    }
    return written;
}

} // namespace

size_t EbicsA00xHashFilter::copyWithoutLineBreaks(const unsigned char* in, size_t length,
                                                  unsigned char* out) noexcept
{
    // Order data is mostly long lines: test 16 bytes at a time and copy
    // blocks without a line break whole.
    size_t written = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(0x0D);
    const __m128i lf = _mm_set1_epi8(0x0A);
    const __m128i eof = _mm_set1_epi8(0x1A);
    for (; i + 16 <= length; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                         _mm_cmpeq_epi8(block, eof));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), block);
            written += 16;
        } else if (i + 32 <= length) {
            // Copy the runs between the dropped bytes with 16-byte moves. A
            // move may read up to 15 bytes past this block and write up to
            // 15 bytes past the run; both stay inside the input and the
            // output, which is never ahead of the input.
            unsigned start = 0;
            while (mask != 0) {
                const unsigned position = static_cast<unsigned>(__builtin_ctz(mask));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + start)));
                written += position - start;
                start = position + 1;
                mask &= mask - 1;
            }
            if (start < 16) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + start)));
                written += 16 - start;
            }
        } else {
            written += compact(in + i, 16, out + written);
        }
    }
#endif
    written += compact(in + i, length - i, out + written);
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
