/*
 * Keeps the DLL name as a separate value beside the message, so handlers need not parse it from
 * the text.
 */
#include "Common/Exceptions/DllLoaderException.h"

#include <utility>

namespace SecurityApi {

DllLoaderException::DllLoaderException(std::string message, std::string dllName, int32_t line,
                                       std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile)), dllName_(std::move(dllName))
{
    setName(Name);
}

} // namespace SecurityApi
