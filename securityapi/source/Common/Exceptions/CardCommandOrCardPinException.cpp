/*
 * Forwards its arguments to BaseException and sets the class name.
 */
#include "Common/Exceptions/CardCommandOrCardPinException.h"

#include <utility>

namespace SecurityApi {

CardCommandOrCardPinException::CardCommandOrCardPinException(std::string message, int32_t line,
                                                             std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    // Runs after the base constructor, which would otherwise leave "BaseException" as the name.
    setName(Name);
}

} // namespace SecurityApi
