/*
 * Makes the Secoder card box from the arguments of a run and is the factory that answers true to
 * isSecoder().
 */
#include "SecurityBox/CardSecurityBoxFactorySecoder.h"

#include "SecurityBox/CardSecurityBoxSecoder.h"
#include "SecurityBox/CidChecker.h"

namespace ZeroradaRudazazUdozar {

SecurityApi::HeapObjectPtr<BaseSecurityBox> CardSecurityBoxFactorySecoder::createSecurityBox(
    const Optional<SecurityMethod>& securityMethod, int32_t boxKind, int32_t notepadDisabled,
    const SecurityApi::HeapObjectPtr<CidChecker>& cidChecker,
    const SecurityApi::HeapObjectPtr<InputParameters>& inputParameters,
    const AbstractStatusCallback* guiEventCallback,
    const SecurityApi::HeapObjectPtr<Logger>& logger, const std::string& cardTypes,
    int32_t minimalCardReaderClass, int32_t pinEntryLevel, int32_t terminalCodeFlags) const
{
    // All eleven arguments go on in the order received. Several neighbours are plain int32_t, so a
    // changed order would still compile; the terminal-code flags have to stay last.
    return SecurityApi::makeHeapObject<CardSecurityBoxSecoder>(
        securityMethod, boxKind, notepadDisabled, cidChecker, inputParameters, guiEventCallback,
        logger, cardTypes, minimalCardReaderClass, pinEntryLevel, terminalCodeFlags);
}

bool CardSecurityBoxFactorySecoder::isSecoder() const
{
    return true;
}

} // namespace ZeroradaRudazazUdozar
