#pragma once

#include "SecurityBox/CardSecurityBoxFactory.h"
#include "SecurityBox/FamilySecurityBoxFactory.h"

namespace ZeroradaRudazazUdozar {

// The security-box factory of EBICS chip cards.
class CardSecurityBoxFactoryEBICS final
    : public FamilySecurityBoxFactory<CardSecurityBoxFactory, ProtocolFamily::EBICS> {
public:
    // A new CardSecurityBoxEBICS; the terminal-code flags are dropped (the
    // box holds 0), as the box starts no BDB card.
    SecurityApi::HeapObjectPtr<BaseSecurityBox>
    createSecurityBox(const Optional<SecurityMethod>& securityMethod, int32_t boxKind,
                      int32_t notepadDisabled,
                      const SecurityApi::HeapObjectPtr<CidChecker>& cidChecker,
                      const SecurityApi::HeapObjectPtr<InputParameters>& inputParameters,
                      const AbstractStatusCallback* guiEventCallback,
                      const SecurityApi::HeapObjectPtr<Logger>& logger,
                      const std::string& cardTypes, int32_t minimalCardReaderClass,
                      int32_t pinEntryLevel, int32_t terminalCodeFlags) const override;
    bool isSecoder() const override;
};

} // namespace ZeroradaRudazazUdozar
