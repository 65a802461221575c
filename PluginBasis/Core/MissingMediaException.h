#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// No medium: no card inserted, or no certificate found.
class MissingMediaException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "MissingMediaException";

    MissingMediaException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
