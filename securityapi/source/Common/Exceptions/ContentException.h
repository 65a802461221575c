/*
 * Declares an exception that differs from its base only in the name it reports.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class ContentException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "ContentException";

    ContentException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
