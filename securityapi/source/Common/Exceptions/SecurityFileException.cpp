/*
 * Constructs the base from the moved strings and the line, then stores this class's name through
 * setName.
 */
#include "Common/Exceptions/SecurityFileException.h"

#include <utility>

namespace SecurityApi {

SecurityFileException::SecurityFileException(std::string message, int32_t line,
                                             std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
