/*
 * Declares a BaseException subclass without extra state; handlers tell it apart by the Name text
 * alone.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class ActionNotAllowedException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "ActionNotAllowedException";

    ActionNotAllowedException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
