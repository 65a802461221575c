/*
 * Declares an exception without own fields; message, line and source file live in BaseException.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class FileIoException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "FileIoException";

    FileIoException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
