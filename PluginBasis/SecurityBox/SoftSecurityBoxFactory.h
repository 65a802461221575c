#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "Dialog/AbstractStatusCallback.h"
#include "Dialog/Optional.h"
#include "SecurityBox/SecurityBoxFactory.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

class BaseSecurityBox;

// The kinds of key file a key-file box opens ("DiskType").
namespace MediumKind {
inline constexpr int32_t Rdh1 = 0;
inline constexpr int32_t Rdh2 = 1; // EBICS: RDH-2 or a four-store PKCS#12 file
inline constexpr int32_t Rdh10 = 2;
inline constexpr int32_t Pkcs12 = 3;
} // namespace MediumKind

// The factory of the key-file security box of a plug-in type (HBCI or
// EBICS key files).
class SoftSecurityBoxFactory : public SecurityBoxFactory {
public:
    // A new key-file box of the plug-in type, made from the arguments the
    // key-file main computes; the factory keeps nothing of it.
    virtual SecurityApi::HeapObjectPtr<BaseSecurityBox> createSecurityBox(
        const Optional<SecurityMethod>& securityMethod, int32_t boxKind,
        const AbstractStatusCallback* guiEventCallback, const std::string& mediumFileName,
        const SecurityApi::HeapObjectPtr<Logger>& logger, int32_t mediumKind, bool noBankKeys,
        const SecurityApi::HeapObjectPtr<InputParameters>& inputParameters,
        bool annexACorrection) const = 0;
    // The file name under which a new medium is created.
    virtual std::string makeMediumFileName(const std::string& fileName) const = 0;
    // Whether key-file runs of the plug-in type may sign digitally.
    virtual bool supportsDigitalSignature2() const = 0;
    // The medium kind of a "DiskType" text, whose letter case does not
    // matter; an empty or unknown text means an RDH-2 file.
    virtual int32_t diskTypeToMediumKind(std::string_view diskType) const = 0;

protected:
    using SecurityBoxFactory::SecurityBoxFactory;
};

} // namespace ZeroradaRudazazUdozar
