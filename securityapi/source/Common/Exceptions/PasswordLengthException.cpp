/*
 * Stores the error data through BaseException, then overwrites the name, because is() compares
 * that text and not the type.
 */
#include "Common/Exceptions/PasswordLengthException.h"

#include <utility>

namespace SecurityApi {

PasswordLengthException::PasswordLengthException(std::string message, int32_t line,
                                                 std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
