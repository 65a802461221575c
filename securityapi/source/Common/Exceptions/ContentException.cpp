/*
 * Forwards the error data to BaseException, then replaces the base name with its own.
 */
#include "Common/Exceptions/ContentException.h"

#include <utility>

namespace SecurityApi {

ContentException::ContentException(std::string message, int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
