/*
 * Constructs the base part from the three arguments.
 */
#include "Common/Exceptions/NewPinNotWellDefinedException.h"

#include <utility>

namespace SecurityApi {

NewPinNotWellDefinedException::NewPinNotWellDefinedException(std::string message, int32_t line,
                                                             std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    // Must follow the base constructor, which sets the name to "BaseException"; is() would
    // otherwise miss this class.
    setName(Name);
}

} // namespace SecurityApi
