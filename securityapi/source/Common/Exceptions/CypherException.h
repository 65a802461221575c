/*
 * Declares a subclass whose constructor order, message then line then source file, suits raise().
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class CypherException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "CypherException";

    CypherException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
