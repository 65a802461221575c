/*
 * Gives this combined case its own type and name, while message and location stay in
 * BaseException.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class TimeoutOrCardPinException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "TimeoutOrCardPinException";

    TimeoutOrCardPinException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
