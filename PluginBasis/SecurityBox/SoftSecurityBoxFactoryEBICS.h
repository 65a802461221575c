#pragma once

#include "SecurityBox/FamilySecurityBoxFactory.h"
#include "SecurityBox/SoftSecurityBoxFactory.h"

namespace ZeroradaRudazazUdozar {

// The security-box factory of EBICS key files (RDH-2 and PKCS#12).
class SoftSecurityBoxFactoryEBICS final
    : public FamilySecurityBoxFactory<SoftSecurityBoxFactory, ProtocolFamily::EBICS> {
public:
    // A new SoftSecurityBoxEBICS over the library's key-file media.
    SecurityApi::HeapObjectPtr<BaseSecurityBox> createSecurityBox(
        const Optional<SecurityMethod>& securityMethod, int32_t boxKind,
        const AbstractStatusCallback* guiEventCallback, const std::string& mediumFileName,
        const SecurityApi::HeapObjectPtr<Logger>& logger, int32_t mediumKind, bool noBankKeys,
        const SecurityApi::HeapObjectPtr<InputParameters>& inputParameters,
        bool annexACorrection) const override;
    // A versioned name that no file has yet: "<base>-V<four digits>.<ext>"
    // in the name's folder, from the name's own version (1 for a name
    // without one; base "Zantrel" and extension "key" when the name has
    // none) up to 9998. The free version is claimed by creating its file
    // empty, so two runs never get the same name; the caller replaces that
    // file with the key file or removes it. When every version is taken the
    // starting one is returned.
    std::string makeMediumFileName(const std::string& fileName) const override;
    bool supportsDigitalSignature2() const override;
    // "pkcs12" PKCS#12, anything else RDH-2.
    int32_t diskTypeToMediumKind(std::string_view diskType) const override;
};

} // namespace ZeroradaRudazazUdozar
