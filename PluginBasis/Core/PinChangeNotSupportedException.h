#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The medium cannot change this PIN.
class PinChangeNotSupportedException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "PinChangeNotSupportedException";

    static constexpr int32_t CardPin = 0;
    static constexpr int32_t SignaturePin = 1; // also the key-file PIN

    PinChangeNotSupportedException(std::string message, int32_t pinKind, int32_t line,
                                   std::string sourceFile);

    int32_t getPinKind() const noexcept { return pinKind_; }

private:
    int32_t pinKind_;
};

} // namespace ZeroradaRudazazUdozar
