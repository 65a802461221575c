/*
 * Hands message, line and source file to the base, then stamps the class's own name so that
 * getName() reports it.
 */
#include "Common/Exceptions/BankKeysNotFoundException.h"

#include <utility>

namespace SecurityApi {

BankKeysNotFoundException::BankKeysNotFoundException(std::string message, int32_t line,
                                                     std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
