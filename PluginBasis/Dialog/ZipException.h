#pragma once

#include "Common/Exceptions/BaseException.h"

namespace ZeroradaRudazazUdozar {

// A zip archive held in memory could not be opened or read.
class ZipException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "ZipException";

    ZipException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
