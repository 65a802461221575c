/*
 * Declares an exception whose whole state sits in BaseException, so a handler needs only a base
 * reference.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class KeyNotValidatedException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "KeyNotValidatedException";

    KeyNotValidatedException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
