#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A parameter or mode flag is not allowed here.
class InputParameterNotAllowedException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "InputParameterNotAllowedException";

    InputParameterNotAllowedException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
