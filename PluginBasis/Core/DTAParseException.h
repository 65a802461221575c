#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A DTAUS or DTAZV payment file could not be parsed.
class DTAParseException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "DTAParseException";

    DTAParseException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
