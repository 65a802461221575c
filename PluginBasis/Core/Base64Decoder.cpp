#include "Core/Base64Decoder.h"

#include "Core/Base64Alphabet.h"

namespace ZeroradaRudazazUdozar {

size_t Base64Decoder::decode(std::string_view piece, char* out) noexcept
{
    const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
    const size_t n = piece.size();
    char* const start = out;
    size_t i = 0;
    while (i < n) {
        // Between whole groups, four valid characters in a row are three
        // bytes; this is the common case and saves the per-character steps.
        if (bits_ == 0 && i + 4 <= n) {
            const int32_t a = kBase64Values[in[i]];
            const int32_t b = kBase64Values[in[i + 1]];
            const int32_t c = kBase64Values[in[i + 2]];
            const int32_t d = kBase64Values[in[i + 3]];
            if ((a | b | c | d) >= 0) {
                const uint32_t v =
                    uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
                out[0] = static_cast<char>(v >> 16);
                out[1] = static_cast<char>(v >> 8);
                out[2] = static_cast<char>(v);
                out += 3;
                i += 4;
                continue;
            }
        }
        const int8_t value = kBase64Values[in[i++]];
        if (value == kBase64Invalid) {
            continue; // blanks, line breaks, "=" and any other byte
        }
        accumulator_ = (accumulator_ << 6 | uint32_t(value)) & 0x3FFF;
        bits_ += 6;
        if (bits_ >= 8) {
            bits_ -= 8;
            *out++ = static_cast<char>((accumulator_ >> bits_) & 0xFF);
        }
    }
    return static_cast<size_t>(out - start);
}

} // namespace ZeroradaRudazazUdozar
