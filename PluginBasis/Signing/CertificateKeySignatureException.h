#pragma once

#include "Core/InvalidInputParameterFormatException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The bank's signature over the plug-in parameters does not verify with the
// key of the page's checked bank certificate. Its name stays that of its
// base, so every failure mapping by class name treats it as the parameter
// error it has always been (return code 903); a mode that keeps no bank
// keys of its own tells it apart by its type.
class CertificateKeySignatureException : public InvalidInputParameterFormatException {
public:
    CertificateKeySignatureException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
