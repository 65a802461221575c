/*
 * Declares a subclass identified by name; it offers no code argument, so getCode() returns the
 * base's 0.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class RandomGeneratorException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "RandomGeneratorException";

    RandomGeneratorException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
