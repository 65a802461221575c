/*
 * An exception that carries a 16-bit status word next to the base's message and location; the word
 * is fixed at construction and read through a getter.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class SelectCardApplicationException : public BaseException {
public:
    static constexpr std::string_view Name = "SelectCardApplicationException";

    SelectCardApplicationException(std::string message, uint16_t statusWord, int32_t line,
                                   std::string sourceFile);

    uint16_t getStatusWord() const noexcept { return statusWord_; }

private:
    uint16_t statusWord_;
};

} // namespace SecurityApi
