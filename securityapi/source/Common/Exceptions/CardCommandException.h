/*
 * Declares an exception that transports the card's response to the handler.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"
#include "Common/Values/CardResponse.h"

namespace SecurityApi {

class CardCommandException : public BaseException {
public:
    static constexpr std::string_view Name = "CardCommandException";

    CardCommandException(std::string message, CardResponse response, int32_t line,
                         std::string sourceFile);

    // The reference points into the exception, so copy the response if it must outlive the
    // handler.
    const CardResponse& getCardResponse() const noexcept { return response_; }

private:
    CardResponse response_;
};

} // namespace SecurityApi
