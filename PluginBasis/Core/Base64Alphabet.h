#pragma once

#include <array>
#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The alphabet of RFC 4648 and its reverse table, shared by the Base64
// encoder and decoder.
inline constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr int8_t kBase64Invalid = -1;

constexpr std::array<int8_t, 256> makeBase64Table()
{
    std::array<int8_t, 256> table{};
    for (int8_t& value : table) {
        value = kBase64Invalid;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<int8_t>(i);
    }
    return table;
}
inline constexpr std::array<int8_t, 256> kBase64Values = makeBase64Table();

} // namespace ZeroradaRudazazUdozar
