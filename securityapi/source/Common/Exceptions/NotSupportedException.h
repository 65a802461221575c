/*
 * Declares a BaseException subclass that inherits all its getters and adds only the identifying
 * Name constant.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class NotSupportedException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "NotSupportedException";

    NotSupportedException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
