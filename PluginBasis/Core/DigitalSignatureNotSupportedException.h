/*
 * Declares the exception that ends a run, such as the card upload, when a digital signature is
 * demanded of a medium that does not support one.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The medium cannot create digital signatures.
class DigitalSignatureNotSupportedException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "DigitalSignatureNotSupportedException";

    DigitalSignatureNotSupportedException(std::string message, int32_t line,
                                          std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
