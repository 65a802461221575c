#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/Logger.h"
#include "Core/SecurityMethod.h"
#include "Dialog/Optional.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// Which security methods a medium type can serve, and which one a medium
// of that type uses when the page named none. Medium types are the codes
// of the security boxes (2 DES1, 3 BDB, 4 SECCOS5, 5 SECCOS6, 6 SECCOS7,
// 11 DBSIGN, ...). Stateless apart from the box's logger, which it keeps
// for its users.
class SecurityMethodChecker : public SecurityApi::HeapObject {
public:
    explicit SecurityMethodChecker(SecurityApi::HeapObjectPtr<Logger> logger)
        : logger_(std::move(logger))
    {
    }
    ~SecurityMethodChecker() override;

    // Whether the medium type serves the method. A method without digital
    // part is one the box completes later: the variant judges it by that
    // completion (or refuses it where there is none).
    virtual bool isSupported(int32_t mediumType, const SecurityMethod& securityMethod) const = 0;
    // Unset when there is no default for the medium type.
    virtual Optional<SecurityMethod>
    getDefaultSecurityMethod(int32_t mediumType, bool hasUserSignKeyCertificate) const = 0;

    const SecurityApi::HeapObjectPtr<Logger>& getLogger() const noexcept { return logger_; }

private:
    SecurityApi::HeapObjectPtr<Logger> logger_;
};

} // namespace ZeroradaRudazazUdozar
