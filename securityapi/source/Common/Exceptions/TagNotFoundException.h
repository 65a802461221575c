/*
 * A separate catchable type over BaseException; the inline name constant needs no definition in a
 * source file.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class TagNotFoundException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "TagNotFoundException";

    TagNotFoundException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
