/*
 * Declares an exception whose constructor takes message, line and source file in the order that
 * raise() passes them.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class BankKeysNotFoundException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "BankKeysNotFoundException";

    BankKeysNotFoundException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
