/*
 * Declares a subclass with no fields of its own, so copying it as a BaseException loses neither
 * name nor message.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class CardCommandOrSigPinException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "CardCommandOrSigPinException";

    CardCommandOrSigPinException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
