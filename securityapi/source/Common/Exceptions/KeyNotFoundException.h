/*
 * Declares a subclass without extra data, told apart from its siblings by comparing Name with
 * getName().
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class KeyNotFoundException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "KeyNotFoundException";

    KeyNotFoundException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
