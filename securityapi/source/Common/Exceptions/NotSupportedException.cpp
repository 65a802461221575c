/*
 * Takes both strings by value and moves them into the base, then sets the name reported by
 * getName().
 */
#include "Common/Exceptions/NotSupportedException.h"

#include <utility>

namespace SecurityApi {

NotSupportedException::NotSupportedException(std::string message, int32_t line,
                                             std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
