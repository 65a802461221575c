/*
 * Declares an exception with the common constructor form, so raise() can throw it with a formatted
 * message.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class PasswordAbortException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "PasswordAbortException";

    PasswordAbortException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
