#pragma once

#include "SecurityBox/SecurityMethodChecker.h"

namespace ZeroradaRudazazUdozar {

// The security methods of HBCI chip cards (also in Secoder readers): each
// card type signs with its own RDH profiles (DES1 for DES type-1 cards,
// RDH1 for BDB cards, RDH3 and RDH5 for SECCOS 5, RDH6 to RDH9 for SECCOS 6
// and 7); only the authentication part decides.
class CardSecurityMethodCheckerHBCI final : public SecurityMethodChecker {
public:
    using SecurityMethodChecker::SecurityMethodChecker;

    bool isSupported(int32_t mediumType, const SecurityMethod& securityMethod) const override;
    // The default names one profile for both parts. A SECCOS card with
    // readable user certificates defaults to the certificate profile (RDH3,
    // RDH7), one without to RDH5 or RDH9; a DES type-1 card to DES1.
    Optional<SecurityMethod>
    getDefaultSecurityMethod(int32_t mediumType, bool hasUserSignKeyCertificate) const override;
};

} // namespace ZeroradaRudazazUdozar
