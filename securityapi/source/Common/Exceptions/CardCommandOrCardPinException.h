/*
 * Declares a subclass that adds only a name; is() compares whole names, so is(BaseException::Name)
 * is false for it.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class CardCommandOrCardPinException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "CardCommandOrCardPinException";

    CardCommandOrCardPinException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
