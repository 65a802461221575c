#pragma once

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The medium type codes of the chip cards, as the card starters report
// them.
namespace CardMediumType {
inline constexpr int32_t Des1 = 2;
inline constexpr int32_t Bdb = 3;
inline constexpr int32_t Seccos5 = 4;
inline constexpr int32_t Seccos6 = 5;
inline constexpr int32_t Seccos7 = 6;
inline constexpr int32_t DbSign = 11;
} // namespace CardMediumType

} // namespace ZeroradaRudazazUdozar
