#pragma once

#include "Common/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A SEPA payment file could not be parsed.
class SEPAParseException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "SEPAParseException";

    SEPAParseException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
