/*
 * Constructs the exception from the three common values plus a PIN kind, which is stored unchecked
 * beside the base part.
 */
#include "Common/Exceptions/AuthenticationBlockedException.h"

#include <utility>

namespace SecurityApi {

AuthenticationBlockedException::AuthenticationBlockedException(std::string message, int32_t line,
                                                               std::string sourceFile,
                                                               int32_t pinKind)
    : BaseException(std::move(message), line, std::move(sourceFile)), pinKind_(pinKind)
{
    // Replaces "BaseException", which the base constructor stored.
    setName(Name);
}

} // namespace SecurityApi
