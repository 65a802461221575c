/*
 * Declares an exception that adds no data to BaseException, only a distinct name constant.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class PowerLowException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "PowerLowException";

    PowerLowException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
