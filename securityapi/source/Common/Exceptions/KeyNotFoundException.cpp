/*
 * Lets BaseException hold the error data, then sets this class's name; the code stays 0.
 */
#include "Common/Exceptions/KeyNotFoundException.h"

#include <utility>

namespace SecurityApi {

KeyNotFoundException::KeyNotFoundException(std::string message, int32_t line,
                                           std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
