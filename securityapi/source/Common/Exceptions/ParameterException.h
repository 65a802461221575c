/*
 * Declares an exception that handlers can catch as BaseException and identify by its Name.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class ParameterException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "ParameterException";

    ParameterException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
