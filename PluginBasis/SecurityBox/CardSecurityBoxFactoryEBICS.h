#pragma once

#include "SecurityBox/CardSecurityBoxFactory.h"

namespace ZeroradaRudazazUdozar {

// The security-box factory of EBICS chip cards.
class CardSecurityBoxFactoryEBICS final : public CardSecurityBoxFactory {
public:
    CardSecurityBoxFactoryEBICS();

    SecurityMethod parseSecurityMethod(std::string_view text) const override;
    bool isValidSecurityMethod(std::string_view text) const override;
    bool supportsDigitalSignature() const override;
    // The box of this variant joins with the chip-card boxes; until then
    // creating one raises NotSupportedException.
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
