#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A new PIN does not match the page's regular expression.
class PinRegexMismatchException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "PinRegexMismatchException";

    static constexpr int32_t CardPin = 0;
    static constexpr int32_t SignaturePin = 1; // also the key-file PIN

    PinRegexMismatchException(std::string message, int32_t pinKind, int32_t line,
                              std::string sourceFile);

    int32_t getPinKind() const noexcept { return pinKind_; }

private:
    int32_t pinKind_;
};

} // namespace ZeroradaRudazazUdozar
