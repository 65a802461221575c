/*
 * Adds a name constant to BaseException and nothing else, for errors that need no extra data.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class SimpleException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "SimpleException";

    SimpleException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
