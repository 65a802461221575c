/*
 * Stores the remaining tries and the PIN kind beside the base's message and location, then sets
 * the name of this type.
 */
#include "Common/Exceptions/VerificationException.h"

#include <utility>

namespace SecurityApi {

VerificationException::VerificationException(int32_t remainingTries, std::string message,
                                             int32_t line, std::string sourceFile, int32_t pinKind)
    : BaseException(std::move(message), line, std::move(sourceFile)),
      remainingTries_(remainingTries), pinKind_(pinKind)
{
    setName(Name);
}

} // namespace SecurityApi
