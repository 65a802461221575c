/*
 * Makes the EBICS card box from the arguments of a run and tells callers that no Secoder reader is
 * involved.
 */
#include "SecurityBox/CardSecurityBoxFactoryEBICS.h"

#include "SecurityBox/CardSecurityBoxEBICS.h"
#include "SecurityBox/CidChecker.h"

namespace ZeroradaRudazazUdozar {

SecurityApi::HeapObjectPtr<BaseSecurityBox> CardSecurityBoxFactoryEBICS::createSecurityBox(
    const Optional<SecurityMethod>& securityMethod, int32_t boxKind, int32_t notepadDisabled,
    const SecurityApi::HeapObjectPtr<CidChecker>& cidChecker,
    const SecurityApi::HeapObjectPtr<InputParameters>& inputParameters,
    const AbstractStatusCallback* guiEventCallback,
    const SecurityApi::HeapObjectPtr<Logger>& logger, const std::string& cardTypes,
    int32_t minimalCardReaderClass, int32_t pinEntryLevel, int32_t /*terminalCodeFlags*/) const
{
    // The pointers arrive as const references and are therefore copied, not moved: the caller's
    // own stay usable after the call. The unnamed last parameter keeps the signature equal to the
    // base class's.
    return SecurityApi::makeHeapObject<CardSecurityBoxEBICS>(
        securityMethod, boxKind, notepadDisabled, cidChecker, inputParameters, guiEventCallback,
        logger, cardTypes, minimalCardReaderClass, pinEntryLevel);
}

bool CardSecurityBoxFactoryEBICS::isSecoder() const
{
    return false;
}

} // namespace ZeroradaRudazazUdozar
