/*
 * Passes the message, line and source file up to BaseException, after which the body sets the name
 * this type reports.
 */
#include "Common/Exceptions/SecoderUserbreakException.h"

#include <utility>

namespace SecurityApi {

SecoderUserbreakException::SecoderUserbreakException(std::string message, int32_t line,
                                                     std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
