#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The plug-in was shut down while a helper-thread task ran; the mode
// leaves the run to the host.
class PluginTerminationException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "PluginTerminationException";

    PluginTerminationException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
