#pragma once

#include "SecurityBox/FamilySecurityBoxFactory.h"
#include "SecurityBox/SoftSecurityBoxFactory.h"

namespace ZeroradaRudazazUdozar {

// The security-box factory of HBCI key files (RDH-1, RDH-2, RDH-10).
class SoftSecurityBoxFactoryHBCI final
    : public FamilySecurityBoxFactory<SoftSecurityBoxFactory, ProtocolFamily::HBCI> {
public:
    // A new SoftSecurityBoxHBCI over the library's key-file media.
    SecurityApi::HeapObjectPtr<BaseSecurityBox> createSecurityBox(
        const Optional<SecurityMethod>& securityMethod, int32_t boxKind,
        const AbstractStatusCallback* guiEventCallback, const std::string& mediumFileName,
        const SecurityApi::HeapObjectPtr<Logger>& logger, int32_t mediumKind, bool noBankKeys,
        const SecurityApi::HeapObjectPtr<InputParameters>& inputParameters,
        bool annexACorrection) const override;
    // The name unchanged.
    std::string makeMediumFileName(const std::string& fileName) const override;
    bool supportsDigitalSignature2() const override;
    // "rdh1" RDH-1, "rdh10" RDH-10, anything else RDH-2.
    int32_t diskTypeToMediumKind(std::string_view diskType) const override;
};

} // namespace ZeroradaRudazazUdozar
