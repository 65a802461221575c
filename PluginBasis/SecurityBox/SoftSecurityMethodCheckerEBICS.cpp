/*
 * Accepts every security method for every medium type and derives the default method from the
 * medium type alone, so neither answer depends on stored state.
 */
#include "SecurityBox/SoftSecurityMethodCheckerEBICS.h"

#include "SecurityBox/KeyFileMediumTypes.h"

namespace ZeroradaRudazazUdozar {

bool SoftSecurityMethodCheckerEBICS::isSupported(int32_t /*mediumType*/,
                                                 const SecurityMethod& /*securityMethod*/) const
{
    return true;
}

Optional<SecurityMethod>
SoftSecurityMethodCheckerEBICS::getDefaultSecurityMethod(int32_t mediumType,
                                                         bool /*hasUserSignKeyCertificate*/) const
{
    // Only the RDH-2 type selects A004. An unknown or negative medium type still gets X001 with
    // A005, so this default is never empty, unlike that of the HBCI checker.
    const int32_t digital = mediumType == KeyFileMediumType::Rdh2Disk ? DigitalSignatureType::A004
                                                                      : DigitalSignatureType::A005;
    return SecurityMethod(AuthSignatureType(AuthSignatureType::X001),
                          DigitalSignatureType(digital));
}

} // namespace ZeroradaRudazazUdozar
