#pragma once

#include "SecurityBox/SecurityMethodChecker.h"

namespace ZeroradaRudazazUdozar {

// The security methods of EBICS key files. The EBICS key-file box already
// turns the page's method into one its file serves, so every method is
// supported; the default is X001 with A004 for an RDH-2 file and X001 with
// A005 for anything else.
class SoftSecurityMethodCheckerEBICS final : public SecurityMethodChecker {
public:
    using SecurityMethodChecker::SecurityMethodChecker;

    bool isSupported(int32_t mediumType, const SecurityMethod& securityMethod) const override;
    Optional<SecurityMethod>
    getDefaultSecurityMethod(int32_t mediumType, bool hasUserSignKeyCertificate) const override;
};

} // namespace ZeroradaRudazazUdozar
