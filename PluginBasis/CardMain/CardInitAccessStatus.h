#pragma once

#include "SecurityBox/BaseSecurityBox.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// Progress of the card-reader search, as the card box reports it to the
// chip-card main.
enum CardInitAccessStatus : int32_t {
    CardInitAccessInitCardTerminal = 0,
    CardInitAccessIdentifyMedium = 1,
};

} // namespace ZeroradaRudazazUdozar
