/*
 * Moves both strings into BaseException along with the line, then sets the name for this type.
 */
#include "Common/Exceptions/TagNotFoundException.h"

#include <utility>

namespace SecurityApi {

TagNotFoundException::TagNotFoundException(std::string message, int32_t line,
                                           std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
