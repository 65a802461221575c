#pragma once

#include <cstdint>

namespace SecurityApi {

// Writes value most significant byte first at out[position] and advances
// the position by 4.
inline void putUInt32BE(unsigned char* out, uint32_t& position, uint32_t value) noexcept
{
    out[position] = static_cast<unsigned char>(value >> 24);
    out[position + 1] = static_cast<unsigned char>(value >> 16);
    out[position + 2] = static_cast<unsigned char>(value >> 8);
    out[position + 3] = static_cast<unsigned char>(value);
    position += 4;
}

inline uint32_t byteSwap32(uint32_t value) noexcept
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

// The 64-bit bit count of an OpenSSL MD4-family context (high and low word).
inline uint64_t bitCountOf(uint32_t high, uint32_t low) noexcept
{
    return (uint64_t(high) << 32) | low;
}

} // namespace SecurityApi
