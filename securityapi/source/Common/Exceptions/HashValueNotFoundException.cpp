/*
 * Moves the message and source file into the base, then overwrites the default name so that is()
 * matches this class.
 */
#include "Common/Exceptions/HashValueNotFoundException.h"

#include <utility>

namespace SecurityApi {

HashValueNotFoundException::HashValueNotFoundException(std::string message, int32_t line,
                                                       std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
