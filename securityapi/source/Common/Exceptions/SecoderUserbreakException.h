/*
 * Derives from BaseException without new fields, so handlers can tell this case apart by type or
 * name.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class SecoderUserbreakException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "SecoderUserbreakException";

    SecoderUserbreakException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
