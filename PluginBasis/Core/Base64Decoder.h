#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// Base64 text that arrives in pieces, decoded with the rules of
// base64Decode (every byte outside the alphabet is skipped, bits that do
// not fill a byte are dropped at the end): all pieces in a row give the
// same bytes as base64Decode over the whole text, wherever they are cut.
class Base64Decoder {
public:
    // The room decode needs for a piece of `length` characters, counting the
    // bits that wait from the pieces before.
    static constexpr size_t maxDecodedSize(size_t length) noexcept { return (length * 6 + 6) / 8; }

    // Writes the bytes of the piece to `out` and returns how many; up to six
    // bits wait for the next piece.
    size_t decode(std::string_view piece, char* out) noexcept;

private:
    // Only the lowest 14 bits are ever used.
    uint32_t accumulator_ = 0;
    int bits_ = 0;
};

} // namespace ZeroradaRudazazUdozar
