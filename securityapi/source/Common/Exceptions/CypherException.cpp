/*
 * Stores the common error data in the base and renames the exception for is().
 */
#include "Common/Exceptions/CypherException.h"

#include <utility>

namespace SecurityApi {

CypherException::CypherException(std::string message, int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
