#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The two entries of a new PIN differ.
class NewPinsNotEqualException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "NewPinsNotEqualException";

    NewPinsNotEqualException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
