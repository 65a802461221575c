/*
 * Moves both strings into the base part and then sets the name that getName() returns.
 */
#include "Common/Exceptions/CardCommandOrSigPinException.h"

#include <utility>

namespace SecurityApi {

CardCommandOrSigPinException::CardCommandOrSigPinException(std::string message, int32_t line,
                                                           std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    // Name means this class's constant here, not BaseException::Name.
    setName(Name);
}

} // namespace SecurityApi
