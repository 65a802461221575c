/*
 * Declares a stateless subclass outside SecurityApi, so the base class has to be named with its
 * namespace.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace ZeroradaRudazazUdozar {

class EncodingException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "EncodingException";

    EncodingException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
