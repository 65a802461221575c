#pragma once

#include "SecurityBox/SecurityMethodChecker.h"

namespace ZeroradaRudazazUdozar {

// The security methods of EBICS chip cards: SECCOS 5 cards sign X001 with
// A004 or A005, SECCOS 6 and 7 cards A005 or A006 with any authentication
// version, DbSign cards everything. A method without digital part (the
// SECCOS 5 default) is taken where both of the box's later completions,
// A004 and A005, are.
class CardSecurityMethodCheckerEBICS final : public SecurityMethodChecker {
public:
    using SecurityMethodChecker::SecurityMethodChecker;

    bool isSupported(int32_t mediumType, const SecurityMethod& securityMethod) const override;
    // SECCOS 5: X001 without digital part (the box completes it by key
    // length when it first signs); SECCOS 6 and 7: X001/A005; DbSign:
    // X001/A006. The certificate answer is not used.
    Optional<SecurityMethod>
    getDefaultSecurityMethod(int32_t mediumType, bool hasUserSignKeyCertificate) const override;
};

} // namespace ZeroradaRudazazUdozar
