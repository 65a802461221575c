/*
 * Gives handlers a type of its own to catch; its state is what BaseException holds, name included.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class TimeoutOrSigPinException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "TimeoutOrSigPinException";

    TimeoutOrSigPinException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
