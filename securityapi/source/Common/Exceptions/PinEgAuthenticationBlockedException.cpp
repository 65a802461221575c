/*
 * Builds the common part in BaseException and then gives the exception its own name.
 */
#include "Common/Exceptions/PinEgAuthenticationBlockedException.h"

#include <utility>

namespace SecurityApi {

PinEgAuthenticationBlockedException::PinEgAuthenticationBlockedException(std::string message,
                                                                         int32_t line,
                                                                         std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    // The text differs from AuthenticationBlockedException's, so a check for that name does not
    // match this class.
    setName(Name);
}

} // namespace SecurityApi
