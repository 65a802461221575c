#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A SEPA payment file could not be parsed.
// Plug-in class, name text "SEPAParseException"; not Paymorph::SepaParseException (SEPA library).
class SEPAParseException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "SEPAParseException";

    SEPAParseException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
