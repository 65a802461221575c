/*
 * Declares a subclass that contributes just a name constant and a constructor matching the
 * argument order used by raise().
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class NewPinNotWellDefinedException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "NewPinNotWellDefinedException";

    NewPinNotWellDefinedException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
