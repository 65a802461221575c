/*
 * A field-free BaseException subtype, so a cancelled operation can be caught apart from other
 * errors.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class UserBreakException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "UserBreakException";

    UserBreakException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
