#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The bank's signature over the plug-in parameters does not verify.
class InvalidSignatureException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "InvalidSignatureException";

    InvalidSignatureException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
