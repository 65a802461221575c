/*
 * Forwards the three common values and sets the class name; the PIN kind keeps its default of 0
 * here.
 */
#include "Common/Exceptions/PasswordInvalidException.h"

#include <utility>

namespace SecurityApi {

PasswordInvalidException::PasswordInvalidException(std::string message, int32_t line,
                                                   std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
