/*
 * Declares a subclass without a PIN kind or other extra field; handlers get just the common data
 * and the name.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class PinEgAuthenticationFailureException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "PinEgAuthenticationFailureException";

    PinEgAuthenticationFailureException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
