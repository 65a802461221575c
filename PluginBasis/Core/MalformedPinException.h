#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// An entered PIN does not have the medium's PIN format.
class MalformedPinException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "MalformedPinException";

    static constexpr int32_t CardPin = 0;
    static constexpr int32_t SignaturePin = 1; // also the key-file PIN

    MalformedPinException(std::string message, int32_t pinKind, int32_t line,
                          std::string sourceFile);

    int32_t getPinKind() const noexcept { return pinKind_; }
    bool isSignaturePin() const noexcept { return pinKind_ == SignaturePin; }

private:
    int32_t pinKind_;
};

} // namespace ZeroradaRudazazUdozar
