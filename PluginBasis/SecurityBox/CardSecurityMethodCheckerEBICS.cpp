#include "SecurityBox/CardSecurityMethodCheckerEBICS.h"

#include "SecurityBox/CardMediumTypes.h"

namespace ZeroradaRudazazUdozar {

bool CardSecurityMethodCheckerEBICS::isSupported(int32_t mediumType,
                                                 const SecurityMethod& securityMethod) const
{
    if (!securityMethod.hasAuthSignatureType() || !securityMethod.hasDigitalSignatureType()) {
        return false;
    }
    const int32_t auth = securityMethod.getAuthSignatureType().getCode();
    const int32_t digital = securityMethod.getDigitalSignatureType().getCode();
    switch (mediumType) {
    case CardMediumType::Seccos5:
        return auth == AuthSignatureType::X001 &&
               (digital == DigitalSignatureType::A004 || digital == DigitalSignatureType::A005);
    case CardMediumType::Seccos6:
    case CardMediumType::Seccos7:
        return digital == DigitalSignatureType::A005 || digital == DigitalSignatureType::A006;
    case CardMediumType::DbSign:
        return true;
    default:
        return false;
    }
}

Optional<SecurityMethod>
CardSecurityMethodCheckerEBICS::getDefaultSecurityMethod(int32_t mediumType, bool) const
{
    const AuthSignatureType x001(AuthSignatureType::X001);
    switch (mediumType) {
    case CardMediumType::Seccos5:
        return SecurityMethod(x001);
    case CardMediumType::Seccos6:
    case CardMediumType::Seccos7:
        return SecurityMethod(x001, DigitalSignatureType(DigitalSignatureType::A005));
    case CardMediumType::DbSign:
        return SecurityMethod(x001, DigitalSignatureType(DigitalSignatureType::A006));
    default:
        return std::nullopt;
    }
}

} // namespace ZeroradaRudazazUdozar
