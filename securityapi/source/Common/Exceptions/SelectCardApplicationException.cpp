/*
 * Besides filling BaseException and setting the name, the constructor keeps the status word, so a
 * handler can read the number without parsing the message.
 */
#include "Common/Exceptions/SelectCardApplicationException.h"

#include <utility>

namespace SecurityApi {

SelectCardApplicationException::SelectCardApplicationException(std::string message,
                                                               uint16_t statusWord, int32_t line,
                                                               std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile)), statusWord_(statusWord)
{
    setName(Name);
}

} // namespace SecurityApi
