/*
 * Moves the card response into the exception next to the common error data, so a handler can
 * inspect it later.
 */
#include "Common/Exceptions/CardCommandException.h"

#include <utility>

namespace SecurityApi {

CardCommandException::CardCommandException(std::string message, CardResponse response, int32_t line,
                                           std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile)), response_(std::move(response))
{
    setName(Name);
}

} // namespace SecurityApi
