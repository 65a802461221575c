#pragma once

#include "Common/Values/ByteArray.h"
#include "SecurityBox/CardStarter.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The machine-wide setting of the deployment's non-standard BDB terminal
// code: 8 digits under the product key, never built in and never traced.
inline constexpr const char* kBdbNonStandardTerminalCode = "BdbNonStandardTerminalCode";

// The setting's code, or an empty one when it is missing or not 8 digits
// (the card then never presents a non-standard code).
SecurityApi::ByteArray readBdbNonStandardTerminalCode();

// The card starter of the HBCI chip-card boxes: SECCOS cards through the
// base, DES type-1 (2) and BDB (3) cards itself. A BDB card gets the box's
// terminal-code flags and takes PINs from one digit on.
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
