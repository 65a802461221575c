/*
 * Reads the signature counter lazily and keeps it for later calls.
 */
#include "Signing/SigningInterface.h"

namespace ZeroradaRudazazUdozar {

SigningInterface::~SigningInterface() = default;

int32_t SigningInterface::getCachedSignatureCounter()
{
    // If getSignatureCounter throws, nothing is stored and the next call asks again.
    if (!signatureCounter_.has_value()) {
        signatureCounter_ = getSignatureCounter();
    }
    return *signatureCounter_;
}

} // namespace ZeroradaRudazazUdozar
