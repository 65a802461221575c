/*
 * Initialises BaseException with the message and the place of the error, then sets the name of
 * this type.
 */
#include "Common/Exceptions/TimeoutOrTanPinException.h"

#include <utility>

namespace SecurityApi {

TimeoutOrTanPinException::TimeoutOrTanPinException(std::string message, int32_t line,
                                                   std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
