/*
 * Builds the exception by passing text, line and source file to BaseException, then replacing the
 * name the base stored.
 */
#include "Common/Exceptions/ActionNotAllowedException.h"

#include <utility>

namespace SecurityApi {

ActionNotAllowedException::ActionNotAllowedException(std::string message, int32_t line,
                                                     std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    // Without this, is(ActionNotAllowedException::Name) would return false.
    setName(Name);
}

} // namespace SecurityApi
