/*
 * A BaseException subtype told apart by its type and name constant; it holds no extra data.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class SequenceException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "SequenceException";

    SequenceException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
