/*
 * Ties each key-file medium type to one RDH profile and uses that mapping both to test a given
 * method and to build the default one. authCodeOf() is the gate for both answers: its -1 marks a
 * type without a profile, which ends in false or in an empty default.
 */
#include "SecurityBox/SoftSecurityMethodCheckerHBCI.h"

#include "SecurityBox/KeyFileMediumTypes.h"

namespace ZeroradaRudazazUdozar {

namespace {

// The profile of a key-file medium type; -1 for other types.
int32_t authCodeOf(int32_t mediumType)
{
    switch (mediumType) {
    case KeyFileMediumType::Rdh1Disk:
        return AuthSignatureType::RDH1;
    case KeyFileMediumType::Rdh2Disk:
        return AuthSignatureType::RDH2;
    case KeyFileMediumType::Rdh10Disk:
        return AuthSignatureType::RDH10;
    default:
        return -1;
    }
}

// Has no failure value: everything but RDH-1 and RDH-2 yields RDH10, so a caller must first rule
// out foreign types through authCodeOf().
int32_t digitalCodeOf(int32_t mediumType)
{
    switch (mediumType) {
    case KeyFileMediumType::Rdh1Disk:
        return DigitalSignatureType::RDH1;
    case KeyFileMediumType::Rdh2Disk:
        return DigitalSignatureType::RDH2;
    default:
        return DigitalSignatureType::RDH10;
    }
}

} // namespace

bool SoftSecurityMethodCheckerHBCI::isSupported(int32_t mediumType,
                                                const SecurityMethod& securityMethod) const
{
    if (!securityMethod.hasAuthSignatureType() || !securityMethod.hasDigitalSignatureType()) {
        return false;
    }
    const int32_t expected = authCodeOf(mediumType);
    // The sign test keeps the -1 of a foreign medium type from ever counting as a match. With an
    // RDH-2 file, a method whose authentication part is RDH2 passes and one with RDH10 fails.
    return expected >= 0 && securityMethod.getAuthSignatureType().getCode() == expected;
}

Optional<SecurityMethod>
SoftSecurityMethodCheckerHBCI::getDefaultSecurityMethod(int32_t mediumType,
                                                        bool /*hasUserSignKeyCertificate*/) const
{
    const int32_t auth = authCodeOf(mediumType);
    if (auth < 0) {
        return std::nullopt;
    }
    return SecurityMethod(AuthSignatureType(auth), DigitalSignatureType(digitalCodeOf(mediumType)));
}

} // namespace ZeroradaRudazazUdozar
