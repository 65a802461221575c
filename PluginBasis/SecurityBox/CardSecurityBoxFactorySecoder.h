#pragma once

#include "SecurityBox/CardSecurityBoxFactory.h"
#include "SecurityBox/FamilySecurityBoxFactory.h"

namespace ZeroradaRudazazUdozar {

// The security-box factory of chip cards in Secoder readers (HBCI with chipTAN and secure
// messaging).
class CardSecurityBoxFactorySecoder final
    : public FamilySecurityBoxFactory<CardSecurityBoxFactory, ProtocolFamily::Secoder> {
public:
    // A new CardSecurityBoxSecoder with every argument, the terminal-code
    // flags included (the BDB card of its HBCI part uses them).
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
