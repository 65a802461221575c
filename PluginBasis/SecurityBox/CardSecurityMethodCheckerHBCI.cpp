/*
 * Decides by the medium type code alone which authentication profiles a card can sign with, and
 * which profile to take when none has been chosen. Both lookups switch over the same codes and
 * keep no state, so a new card type needs a case in each. Each default carries an authentication
 * profile that the support check accepts for the same code, and changes to either switch have to
 * keep that agreement.
 */
#include "SecurityBox/CardSecurityMethodCheckerHBCI.h"

#include "SecurityBox/CardMediumTypes.h"

namespace ZeroradaRudazazUdozar {

namespace {

SecurityMethod profile(int32_t authCode, int32_t digitalCode)
{
    return SecurityMethod(AuthSignatureType(authCode), DigitalSignatureType(digitalCode));
}

} // namespace

bool CardSecurityMethodCheckerHBCI::isSupported(int32_t mediumType,
                                                const SecurityMethod& securityMethod) const
{
    // Both parts must be present, but only the authentication code is compared afterwards: on a
    // SECCOS 5 card RDH3 passes with whatever digital type comes with it.
    if (!securityMethod.hasAuthSignatureType() || !securityMethod.hasDigitalSignatureType()) {
        return false;
    }
    const int32_t auth = securityMethod.getAuthSignatureType().getCode();
    switch (mediumType) {
    case CardMediumType::Des1:
        return auth == AuthSignatureType::DES1;
    case CardMediumType::Bdb:
        return auth == AuthSignatureType::RDH1;
    case CardMediumType::Seccos5:
        return auth == AuthSignatureType::RDH3 || auth == AuthSignatureType::RDH5;
    case CardMediumType::Seccos6:
    case CardMediumType::Seccos7:
        return auth == AuthSignatureType::RDH6 || auth == AuthSignatureType::RDH7 ||
               auth == AuthSignatureType::RDH8 || auth == AuthSignatureType::RDH9;
    default:
        return false;
    }
}

Optional<SecurityMethod>
CardSecurityMethodCheckerHBCI::getDefaultSecurityMethod(int32_t mediumType,
                                                        bool hasUserSignKeyCertificate) const
{
    switch (mediumType) {
    case CardMediumType::Des1:
        return profile(AuthSignatureType::DES1, DigitalSignatureType::DES1);
    case CardMediumType::Bdb:
        return profile(AuthSignatureType::RDH1, DigitalSignatureType::RDH1);
    case CardMediumType::Seccos5:
        // The certificate flag counts only for the SECCOS cases; DES1 and BDB cards have one
        // default each.
        return hasUserSignKeyCertificate
                   ? profile(AuthSignatureType::RDH3, DigitalSignatureType::RDH3)
                   : profile(AuthSignatureType::RDH5, DigitalSignatureType::RDH5);
    case CardMediumType::Seccos6:
    case CardMediumType::Seccos7:
        return hasUserSignKeyCertificate
                   ? profile(AuthSignatureType::RDH7, DigitalSignatureType::RDH7)
                   : profile(AuthSignatureType::RDH9, DigitalSignatureType::RDH9);
    // Other codes, such as 11 for DbSign, have no HBCI default, so callers must be ready for an
    // empty Optional.
    default:
        return std::nullopt;
    }
}

} // namespace ZeroradaRudazazUdozar
