/*
 * Extends BaseException by a name constant alone, so catching the base also catches this type.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class TimeoutOrTanPinException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "TimeoutOrTanPinException";

    TimeoutOrTanPinException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
