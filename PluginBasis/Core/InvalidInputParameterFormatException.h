/*
 * Declares an exception type that adds no data to BaseException, so a handler tells it apart by
 * its type or name.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A parameter has an invalid format.
class InvalidInputParameterFormatException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "InvalidInputParameterFormatException";

    InvalidInputParameterFormatException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
