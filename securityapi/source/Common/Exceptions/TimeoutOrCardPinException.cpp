/*
 * The base is built first from message, line and source file; the body can then set the name on
 * it.
 */
#include "Common/Exceptions/TimeoutOrCardPinException.h"

#include <utility>

namespace SecurityApi {

TimeoutOrCardPinException::TimeoutOrCardPinException(std::string message, int32_t line,
                                                     std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
