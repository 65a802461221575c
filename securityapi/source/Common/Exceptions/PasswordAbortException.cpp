/*
 * Passes message, line and source file on unchanged, then sets the name that separates this class
 * from its siblings.
 */
#include "Common/Exceptions/PasswordAbortException.h"

#include <utility>

namespace SecurityApi {

PasswordAbortException::PasswordAbortException(std::string message, int32_t line,
                                               std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
