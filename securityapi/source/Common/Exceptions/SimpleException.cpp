/*
 * Fills BaseException with the moved arguments, then gives it this class's name.
 */
#include "Common/Exceptions/SimpleException.h"

#include <utility>

namespace SecurityApi {

SimpleException::SimpleException(std::string message, int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
