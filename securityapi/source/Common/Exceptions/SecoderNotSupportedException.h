/*
 * An exception type that adds no state to BaseException, just a name constant that its constructor
 * registers.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class SecoderNotSupportedException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "SecoderNotSupportedException";

    SecoderNotSupportedException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
