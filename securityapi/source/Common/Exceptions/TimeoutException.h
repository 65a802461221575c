/*
 * A BaseException subtype without fields of its own; the constructor takes message, line and
 * source file.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class TimeoutException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "TimeoutException";

    TimeoutException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
