/*
 * Declares a direct subclass of BaseException, not of AuthenticationBlockedException, so a catch
 * of the latter does not cover it.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class PinEgAuthenticationBlockedException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "PinEgAuthenticationBlockedException";

    PinEgAuthenticationBlockedException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
