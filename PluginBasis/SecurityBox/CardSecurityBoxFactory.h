#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "Dialog/AbstractStatusCallback.h"
#include "Dialog/Optional.h"
#include "SecurityBox/SecurityBoxFactory.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

class BaseSecurityBox;
class CidChecker;

// The factory of the chip-card security box of a plug-in type (HBCI, EBICS
// or Secoder).
class CardSecurityBoxFactory : public SecurityBoxFactory {
public:
    // A new card security box of the plug-in type's variant, made from the
    // construction arguments that the chip-card main gathers; the factory
    // keeps nothing of it.
    virtual SecurityApi::HeapObjectPtr<BaseSecurityBox> createSecurityBox(
        const Optional<SecurityMethod>& securityMethod, int32_t boxKind, int32_t notepadDisabled,
        const SecurityApi::HeapObjectPtr<CidChecker>& cidChecker,
        const SecurityApi::HeapObjectPtr<InputParameters>& inputParameters,
        const AbstractStatusCallback* guiEventCallback,
        const SecurityApi::HeapObjectPtr<Logger>& logger, const std::string& cardTypes,
        int32_t minimalCardReaderClass, int32_t pinEntryLevel, int32_t terminalCodeFlags) const = 0;
    // True only for the factory of cards in Secoder readers.
    virtual bool isSecoder() const = 0;

protected:
    using SecurityBoxFactory::SecurityBoxFactory;
};

} // namespace ZeroradaRudazazUdozar
