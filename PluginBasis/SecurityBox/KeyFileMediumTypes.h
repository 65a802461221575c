#pragma once

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The medium type codes the key-file boxes report for the file they hold.
namespace KeyFileMediumType {
inline constexpr int32_t Rdh1Disk = 7;
inline constexpr int32_t Rdh2Disk = 8;
inline constexpr int32_t Rdh10Disk = 9;
inline constexpr int32_t Pkcs12File = 10;
} // namespace KeyFileMediumType

} // namespace ZeroradaRudazazUdozar
