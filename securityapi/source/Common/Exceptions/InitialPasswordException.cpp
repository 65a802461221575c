/*
 * Stores the PIN kind as given beside the common error data, then sets the class name that
 * handlers look for.
 */
#include "Common/Exceptions/InitialPasswordException.h"

#include <utility>

namespace SecurityApi {

InitialPasswordException::InitialPasswordException(int32_t pinKind, std::string message,
                                                   int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile)), pinKind_(pinKind)
{
    setName(Name);
}

} // namespace SecurityApi
