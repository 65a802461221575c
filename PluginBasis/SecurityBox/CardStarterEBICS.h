#pragma once

#include "Core/InputParameters.h"
#include "DbSignCard/DbSignTransportPinSource.h"
#include "SecurityBox/CardStarter.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The card starter of the EBICS chip-card box: SECCOS cards through the
// base, the DbSign card (11) itself. With the mode flag "InvalidatePuk" it
// blocks a started DbSign card's PUK, unless the reader is a Secoder,
// which refuses the class-1 VERIFY that this takes.
class CardStarterEBICS final : public CardStarter {
public:
    // The machine-wide setting with the DbSign card's transport-PIN source
    // ("<p1>,<p2>,<p3>,<p4>:<text>"); a secret of the deployment.
    static constexpr const char* TransportPinSourceSetting = "DbSignTransportPinSource";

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

    // The source the machine-wide settings hold; not configured when the
    // setting is missing or malformed.
    static SecurityApi::DbSignTransportPinSource readTransportPinSource();

private:
    CardStartResult startDbSign(int32_t mediumType);
    // Whether the reader is a Secoder (which blocks class-1 VERIFY
    // commands); a failing question counts as no.
    bool isSecoderReader() const;

    SecurityApi::HeapObjectPtr<InputParameters> inputParameters_;
};

} // namespace ZeroradaRudazazUdozar
