#include "SecurityBox/CardSecurityMethodCheckerEBICS.h"

#include "SecurityBox/CardMediumTypes.h"

namespace ZeroradaRudazazUdozar {

namespace {

bool isSupportedPair(int32_t mediumType, int32_t auth, int32_t digital)
{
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

} // namespace

bool CardSecurityMethodCheckerEBICS::isSupported(int32_t mediumType,
                                                 const SecurityMethod& securityMethod) const
{
    if (!securityMethod.hasAuthSignatureType()) {
        return false;
    }
    const int32_t auth = securityMethod.getAuthSignatureType().getCode();
    if (securityMethod.hasDigitalSignatureType()) {
        return isSupportedPair(mediumType, auth,
                               securityMethod.getDigitalSignatureType().getCode());
    }
    // Only a card's default lacks the digital part (a page's method has
    // both). The box completes it at the first signature by the key length,
    // with A004 or A005: the card must take either completion, so that a
    // card is never refused by the default that a card of its own type set.
    return isSupportedPair(mediumType, auth, DigitalSignatureType::A004) &&
           isSupportedPair(mediumType, auth, DigitalSignatureType::A005);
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
