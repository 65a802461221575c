#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A required parameter or mode flag is missing.
class MissingInputParameterException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "MissingInputParameterException";

    MissingInputParameterException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
