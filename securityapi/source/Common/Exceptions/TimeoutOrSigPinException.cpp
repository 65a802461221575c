/*
 * Message and source file are moved, not copied, into BaseException before the name of this type
 * is set.
 */
#include "Common/Exceptions/TimeoutOrSigPinException.h"

#include <utility>

namespace SecurityApi {

TimeoutOrSigPinException::TimeoutOrSigPinException(std::string message, int32_t line,
                                                   std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
