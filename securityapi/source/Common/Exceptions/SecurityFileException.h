/*
 * A BaseException subtype with a compile-time name and no data of its own beyond what the base
 * keeps.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class SecurityFileException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "SecurityFileException";

    SecurityFileException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
