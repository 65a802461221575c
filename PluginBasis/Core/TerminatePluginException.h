#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The parameter checker ends the run with the carried return code.
class TerminatePluginException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "TerminatePluginException";

    TerminatePluginException(int32_t returnCode, std::string message, int32_t line,
                             std::string sourceFile);

    int32_t getReturnCode() const noexcept { return returnCode_; }

private:
    int32_t returnCode_;
};

} // namespace ZeroradaRudazazUdozar
