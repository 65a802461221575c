#pragma once

#include "SecurityBox/CardStarter.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The card starter of the HBCI chip-card boxes: SECCOS cards through the
// base, DES type-1 (2) and BDB (3) cards itself. Those two media are not in
// the system yet: asking for them raises NotSupportedException, which the
// card start traces and skips like any failed card type.
class CardStarterHBCI final : public CardStarter {
public:
    CardStarterHBCI(SecurityApi::HeapObjectPtr<Logger> logger,
                    const SecurityApi::CallBackContainer& callbacks,
                    SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader,
                    int32_t terminalCodeFlags);
    ~CardStarterHBCI() override;

    CardStartResult start(int32_t mediumType) override;

    int32_t getTerminalCodeFlags() const noexcept { return terminalCodeFlags_; }

private:
    int32_t terminalCodeFlags_;
};

} // namespace ZeroradaRudazazUdozar
