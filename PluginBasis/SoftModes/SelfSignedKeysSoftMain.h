#pragma once

#include "Common/Exceptions/Raise.h"
#include "Dialog/GuiButtonCallbackPtr.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "SoftModes/OperativeSoftMain.h"

namespace ZeroradaRudazazUdozar {

// The shared start of the EBICS key-file modes that give the user of an
// RDH-2 file new keys with self-signed certificates ("changekey2",
// "uploadkeys"): the start checks, the key-file and password pages, the
// opening of the file and the bank data. Once the bank data are up to date
// the mode's own last step runs.
class SelfSignedKeysSoftMain : public OperativeSoftMain {
public:
    ~SelfSignedKeysSoftMain() override;

    void startMode() override;
    void finishMode() override {}

    // The steps the two modes share, in the order of a run.
    void askPassword();
    void openKeyFile();
    void prepareKeys();

protected:
    // `source` names the mode's own source file in the texts of the start
    // checks.
    SelfSignedKeysSoftMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                           SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                           SecurityApi::HeapObjectPtr<Logger> logger,
                           SecurityApi::ErrorSource source);

    // The mode's last step, bound to the mode object.
    virtual GuiButtonCallbackPtr makeLastStep() = 0;

    const Optional<Msg>& transactionDescription() const noexcept { return transactionDescription_; }

private:
    SecurityApi::ErrorSource source_;
    Optional<Msg> transactionDescription_;
};

} // namespace ZeroradaRudazazUdozar
