#pragma once

#include "Common/Exceptions/BaseException.h"

namespace ZeroradaRudazazUdozar {

// A PNG image that cannot be decoded without complaint; the message is
// libpng's, or that of the byte reader.
class PngAccessException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "PngAccessException";

    PngAccessException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
