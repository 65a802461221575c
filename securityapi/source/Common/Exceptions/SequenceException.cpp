/*
 * Forwards its arguments to BaseException and then sets this type's name on it.
 */
#include "Common/Exceptions/SequenceException.h"

#include <utility>

namespace SecurityApi {

SequenceException::SequenceException(std::string message, int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
