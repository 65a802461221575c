#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// An operation that this object does not offer was called: a security-box
// operation a box keeps out, or a medium type a box cannot serve.
class UnsupportedOperationException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "UnsupportedOperationException";

    UnsupportedOperationException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
