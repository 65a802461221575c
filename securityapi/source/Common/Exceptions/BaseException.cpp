/*
 * Stores the error data shared by the family, with a fixed detail text and the code left at 0.
 */
#include "Common/Exceptions/BaseException.h"

#include <utility>

namespace SecurityApi {

// Derived constructors overwrite name_ afterwards through setName().
BaseException::BaseException(std::string message, int32_t line, std::string sourceFile)
    : name_(Name), line_(line), message_(std::move(message)), sourceFile_(std::move(sourceFile)),
      detail_("No Stacktrace available in Release Version")
{
}

BaseException::~BaseException() = default;

} // namespace SecurityApi
