#pragma once

#include <cstdint>
#include <string>

// Error numbers of the system calls that the certificate store and the
// signing with it stand in for, and their message texts.
namespace Platform {

inline constexpr uint32_t ErrorSuccess = 0;
inline constexpr uint32_t ErrorFileNotFound = 2;
inline constexpr uint32_t ErrorPathNotFound = 3;
inline constexpr uint32_t ErrorAccessDenied = 5;
inline constexpr uint32_t ErrorInvalidParameter = 87;
inline constexpr uint32_t ErrorCancelled = 1223;
inline constexpr uint32_t ErrorBadHash = 0x80090002;
inline constexpr uint32_t ErrorBadKey = 0x80090003;
inline constexpr uint32_t ErrorBadLength = 0x80090004;
inline constexpr uint32_t ErrorBadData = 0x80090005;
inline constexpr uint32_t ErrorBadAlgorithm = 0x80090008;
inline constexpr uint32_t ErrorBadFlags = 0x80090009;
inline constexpr uint32_t ErrorBadHashState = 0x8009000C;
inline constexpr uint32_t ErrorBadKeyState = 0x8009000B;
inline constexpr uint32_t ErrorKeyAccessDenied = 0x80090010;
inline constexpr uint32_t ErrorKeysetMissing = 0x80090016;
inline constexpr uint32_t ErrorObjectNotFound = 0x80092004;
inline constexpr uint32_t ErrorNoKeyProperty = 0x8009200B;

// The message text of an error number as the system gives it, ending in
// CR LF; empty for a number it has no text for.
std::string systemMessageText(uint32_t code);

} // namespace Platform
