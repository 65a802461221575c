/*
 * Delegates storage of message, line and source file to BaseException, then sets the name by which
 * handlers identify the class.
 */
#include "Common/Exceptions/CertificateNotFoundException.h"

#include <utility>

namespace SecurityApi {

CertificateNotFoundException::CertificateNotFoundException(std::string message, int32_t line,
                                                           std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
