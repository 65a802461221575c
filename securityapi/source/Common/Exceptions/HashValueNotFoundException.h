/*
 * Declares a subclass recognised by its exact Name text, which the constructor copies into the
 * base part.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class HashValueNotFoundException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "HashValueNotFoundException";

    HashValueNotFoundException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
