/*
 * A distinct type to catch on; its data lives in BaseException, and it adds just a name.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class SecoderTimeoutException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "SecoderTimeoutException";

    SecoderTimeoutException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
