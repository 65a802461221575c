#pragma once

#include "ModeSteps/UploadGenericMain.h"
#include "SoftModes/OperativeSoftMain.h"

namespace ZeroradaRudazazUdozar {

// Mode "upload" on a key file: after the confirmed summary the key file and
// its password, the bank data on the file brought up to date, the bank's
// signature over the parameters checked, and the payment file signed with
// the authentication key or, with "CreateDigitalSignature", the
// digital-signature key, without a further password page.
//
// From the key-file page on, a Retry repeats the medium steps only; the
// payment file is neither chosen nor read again. Once the run is back at
// the file page (the Retry of an unwritable key file) or the file went into
// the results, a Retry starts the mode again.
class UploadSoftMain final : public UploadGenericMain<OperativeSoftMain> {
public:
    UploadSoftMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                   SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                   SecurityApi::HeapObjectPtr<Logger> logger);
    ~UploadSoftMain() override;

    void startMode() override;
    void finishMode() override {}

    // The steps after Sign on the last summary, in the order of a run.
    void askKeyFileStep();
    void askPasswordStep();
    void openKeyFileStep();
    void prepareSigning();
};

} // namespace ZeroradaRudazazUdozar
