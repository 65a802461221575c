#pragma once

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// Which signature type of its security method a box signs with. Only
// SignatureKindDigital (EBICS A004 to A006, chosen by the mode) selects the
// digital type; every other value selects the authentication type (EBICS
// X001 and X002, the HBCI profiles).
using SignatureKind = int32_t;

inline constexpr SignatureKind SignatureKindAuthentication = 0;
inline constexpr SignatureKind SignatureKindDigital = 1;

} // namespace ZeroradaRudazazUdozar
