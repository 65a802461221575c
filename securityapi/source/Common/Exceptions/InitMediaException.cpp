/*
 * Initialises the base part, then changes its name from "BaseException" to this class's.
 */
#include "Common/Exceptions/InitMediaException.h"

#include <utility>

namespace SecurityApi {

InitMediaException::InitMediaException(std::string message, int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
