/*
 * Lets BaseException take the message and location, then sets this type's name.
 */
#include "Common/Exceptions/TimeoutException.h"

#include <utility>

namespace SecurityApi {

TimeoutException::TimeoutException(std::string message, int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
