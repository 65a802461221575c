/*
 * Fills the base part, then replaces the default name with the class's own constant.
 */
#include "Common/Exceptions/ParameterException.h"

#include <utility>

namespace SecurityApi {

ParameterException::ParameterException(std::string message, int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
