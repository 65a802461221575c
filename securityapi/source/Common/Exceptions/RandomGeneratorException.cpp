/*
 * Initialises the common error data first and the class name second, replacing the one from the
 * base constructor.
 */
#include "Common/Exceptions/RandomGeneratorException.h"

#include <utility>

namespace SecurityApi {

RandomGeneratorException::RandomGeneratorException(std::string message, int32_t line,
                                                   std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
