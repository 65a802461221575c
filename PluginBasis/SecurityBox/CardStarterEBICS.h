#pragma once

#include "Core/InputParameters.h"
#include "SecurityBox/CardStarter.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The card starter of the EBICS chip-card box: SECCOS cards through the
// base, the DbSign card (11) itself. The DbSign medium, and with it the
// PUK blocking of the mode flag "InvalidatePuk", is not in the system yet:
// asking for it raises NotSupportedException, which the card start traces
// and skips like any failed card type.
class CardStarterEBICS final : public CardStarter {
public:
    CardStarterEBICS(SecurityApi::HeapObjectPtr<Logger> logger,
                     SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                     const SecurityApi::CallBackContainer& callbacks,
                     SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader);
    ~CardStarterEBICS() override;

    CardStartResult start(int32_t mediumType) override;

    const SecurityApi::HeapObjectPtr<InputParameters>& getInputParameters() const noexcept
    {
        return inputParameters_;
    }

private:
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters_;
};

} // namespace ZeroradaRudazazUdozar
