/*
 * Declares a BaseException subclass outside the SecurityApi namespace, which is why the base class
 * is written with its namespace.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace ZeroradaRudazazUdozar {

class CardReaderIsTanGeneratorException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "CardReaderIsTanGeneratorException";

    CardReaderIsTanGeneratorException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
