/*
 * Declares a flat subclass of BaseException; its Name constant hides the base's constant of the
 * same name.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class BankNotFoundException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "BankNotFoundException";

    BankNotFoundException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
