/*
 * Passes its arguments to BaseException, then sets the name that handlers compare.
 */
#include "Common/Exceptions/FileIoException.h"

#include <utility>

namespace SecurityApi {

FileIoException::FileIoException(std::string message, int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
