/*
 * Passes the error data to BaseException and then sets the class name.
 */
#include "Common/Exceptions/PinEgAuthenticationFailureException.h"

#include <utility>

namespace SecurityApi {

PinEgAuthenticationFailureException::PinEgAuthenticationFailureException(std::string message,
                                                                         int32_t line,
                                                                         std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    // setName() copies the text into the exception's own string, so copies of the exception keep
    // the name too.
    setName(Name);
}

} // namespace SecurityApi
