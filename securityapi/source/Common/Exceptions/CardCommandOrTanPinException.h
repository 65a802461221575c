/*
 * Declares an exception distinguished by its Name constant, with a constructor in the
 * three-argument form that raise() needs.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class CardCommandOrTanPinException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "CardCommandOrTanPinException";

    CardCommandOrTanPinException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
