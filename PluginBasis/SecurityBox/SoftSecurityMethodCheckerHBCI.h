#pragma once

#include "SecurityBox/SecurityMethodChecker.h"

namespace ZeroradaRudazazUdozar {

// The security methods of HBCI key files: each file format carries one RDH
// profile (RDH-1 files RDH1, RDH-2 files RDH2, RDH-10 files RDH10). Only the
// authentication part decides; the digital part must be there but is not
// compared.
class SoftSecurityMethodCheckerHBCI final : public SecurityMethodChecker {
public:
    using SecurityMethodChecker::SecurityMethodChecker;

    bool isSupported(int32_t mediumType, const SecurityMethod& securityMethod) const override;
    // The format's profile for both parts; none for other medium types. The
    // certificate flag plays no part.
    Optional<SecurityMethod>
    getDefaultSecurityMethod(int32_t mediumType, bool hasUserSignKeyCertificate) const override;
};

} // namespace ZeroradaRudazazUdozar
