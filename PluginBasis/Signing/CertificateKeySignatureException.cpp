/*
 * Hands message, line and source file to the base class and sets no name of its own, unlike
 * UnsupportedOperationException, which calls setName().
 */
#include "Signing/CertificateKeySignatureException.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

CertificateKeySignatureException::CertificateKeySignatureException(std::string message,
                                                                   int32_t line,
                                                                   std::string sourceFile)
    : InvalidInputParameterFormatException(std::move(message), line, std::move(sourceFile))
{
}

} // namespace ZeroradaRudazazUdozar
