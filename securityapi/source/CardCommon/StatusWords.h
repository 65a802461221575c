#pragma once

#include <cstdint>

// Status words (SW1 SW2) that the card layer and its readers act upon.
namespace SecurityApi::StatusWords {

inline constexpr uint16_t kOk = 0x9000;
inline constexpr uint16_t kWrongLength = 0x6700;
inline constexpr uint16_t kSecurityStatusNotSatisfied = 0x6982;
inline constexpr uint16_t kAuthenticationBlocked = 0x6983;
// Answers of a terminal's keypad and of Secoder readers.
inline constexpr uint16_t kKeypadTimeout = 0x6400;
inline constexpr uint16_t kKeypadCancelled = 0x6401;
inline constexpr uint16_t kNewPinsDiffer = 0x6402;
inline constexpr uint16_t kSecoderCancelled = 0x6F01;
inline constexpr uint16_t kSecoderTimeout = 0x6F0C;

} // namespace SecurityApi::StatusWords
