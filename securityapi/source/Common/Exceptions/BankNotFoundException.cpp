/*
 * Fills the common error data through BaseException and then overwrites the stored name, which
 * handlers compare in is().
 */
#include "Common/Exceptions/BankNotFoundException.h"

#include <utility>

namespace SecurityApi {

BankNotFoundException::BankNotFoundException(std::string message, int32_t line,
                                             std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
