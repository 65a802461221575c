#pragma once

#include "CardModes/OperativeCardMain.h"
#include "ModeSteps/UploadGenericMain.h"

namespace ZeroradaRudazazUdozar {

// The mode "upload" on a chip card: after the confirmed summary the card
// is started (with an insert-card page of its own when none is there), its
// PIN asked and the banking account chosen; then the card's bank data are
// brought up to date, the bank's signature checked, and the card signs the
// payment file with its authentication key or, with
// "CreateDigitalSignature", with its digital-signature key after the
// signature PIN. No Secoder takes part.
//
// The insert-card page starts the card without a new file choice; the
// Retry of an error page starts the mode again at the file page, which
// keeps the chosen file, so that the file is signed only after its summary
// was confirmed once more.
class UploadCardMain final : public UploadGenericMain<OperativeCardMain> {
public:
    UploadCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                   SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                   SecurityApi::HeapObjectPtr<Logger> logger);
    ~UploadCardMain() override;

    void startMode() override;
    void finishMode() override {}

    // The steps after Sign on the last summary, in the order of a run.
    void startCardPart();
    void retryCardStart();
    void checkCardCapabilities();
    void onCardPinVerified();
    void prepareSigning();
    void signAuthentication();
    void signDigitally();

private:
    using UploadStep = void (UploadCardMain::*)();

    GuiButtonCallbackPtr step(UploadStep member);
    // The card's bank keys, the bank signature and the account data, and
    // the user keys activated under "ActivateUserKeys".
    void bringCardUpToDate();
};

} // namespace ZeroradaRudazazUdozar
