/*
 * Declares a stateless exception; its Name constant is the value to pass to is().
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class NoSpaceException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "NoSpaceException";

    NoSpaceException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
