/*
 * Hands message, line and source file to BaseException, then labels the finished base with this
 * class's name.
 */
#include "Common/Exceptions/SecoderTimeoutException.h"

#include <utility>

namespace SecurityApi {

SecoderTimeoutException::SecoderTimeoutException(std::string message, int32_t line,
                                                 std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
