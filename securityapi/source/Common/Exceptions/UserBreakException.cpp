/*
 * Passes message and location to BaseException, then marks it with this type's name.
 */
#include "Common/Exceptions/UserBreakException.h"

#include <utility>

namespace SecurityApi {

UserBreakException::UserBreakException(std::string message, int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
