/*
 * Builds the exception by moving message and source file into the base, then sets the class's own
 * name on it.
 */
#include "Common/Exceptions/SecoderNotSupportedException.h"

#include <utility>

namespace SecurityApi {

SecoderNotSupportedException::SecoderNotSupportedException(std::string message, int32_t line,
                                                           std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
