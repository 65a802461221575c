/*
 * Declares a flat BaseException subclass that raise() can construct from message, line and file.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class InitMediaException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "InitMediaException";

    InitMediaException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
