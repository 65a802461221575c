/*
 * Hands the error data to BaseException and then sets its own name over the default.
 */
#include "Common/Exceptions/NoSpaceException.h"

#include <utility>

namespace SecurityApi {

NoSpaceException::NoSpaceException(std::string message, int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
