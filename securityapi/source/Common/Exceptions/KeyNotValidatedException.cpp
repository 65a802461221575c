/*
 * Forwards the common values and then renames the exception, since the base constructor cannot
 * know the derived class.
 */
#include "Common/Exceptions/KeyNotValidatedException.h"

#include <utility>

namespace SecurityApi {

KeyNotValidatedException::KeyNotValidatedException(std::string message, int32_t line,
                                                   std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
