/*
 * Moves the texts into BaseException, then sets the name that handlers test for.
 */
#include "Common/Exceptions/PowerLowException.h"

#include <utility>

namespace SecurityApi {

PowerLowException::PowerLowException(std::string message, int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
