/*
 * Declares a subclass without own state, built from message, line and source file.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class PaddingException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "PaddingException";

    PaddingException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
