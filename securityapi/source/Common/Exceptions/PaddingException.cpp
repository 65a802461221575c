/*
 * Delegates to BaseException, then sets the name so that is(PaddingException::Name) returns true.
 */
#include "Common/Exceptions/PaddingException.h"

#include <utility>

namespace SecurityApi {

PaddingException::PaddingException(std::string message, int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
