/*
 * Runs an upload signed with a key file as a chain of callbacks: startMode hands the generic
 * upload the first key-file step, and the steps after it pass on their successor as the
 * continuation of a page or action. The key file has to be opened before prepareSigning, which
 * fetches its security box and ends the chain by invoking one of the two signing steps of the
 * generic base.
 */
#include "SoftModes/UploadSoftMain.h"

#include "Dialog/TemplateGuiButtonCallback.h"
#include "ModeSteps/UploadGenericMainSteps.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "Signing/SignProcessor.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

// The key-file instance of the generic upload lives here, beside its only
// user, so that a library without key-file modes holds none of it.
template class UploadGenericMain<OperativeSoftMain>;

namespace {

using UploadStep = TemplateGuiButtonCallback<UploadSoftMain>;
using GenericStep = TemplateGuiButtonCallback<UploadGenericMain<OperativeSoftMain>>;

} // namespace

UploadSoftMain::UploadSoftMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                               SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                               SecurityApi::HeapObjectPtr<Logger> logger)
    : UploadGenericMain<OperativeSoftMain>(softFactoryOf(securityBoxFactory),
                                           std::move(inputParameters), std::move(logger))
{
}

UploadSoftMain::~UploadSoftMain() = default;

void UploadSoftMain::startMode()
{
    guarded([this] {
        ModeCheckOptions options;
        // The factory decides at run time whether the digital signature counts as supported.
        options.digitalSignatureSupported = getSoftFactory()->supportsDigitalSignature2() ? 1 : 0;
        options.nonCardMedium = 1;
        startUpload(options, UploadStep::create(this, &UploadSoftMain::askKeyFileStep));
    });
}

void UploadSoftMain::askKeyFileStep()
{
    guarded([this] {
        // Set before the page is asked for, so that a Retry after a failure in askForKeyFile
        // itself already comes back here and not to the start of the mode.
        setRetryCallback(UploadStep::create(this, &UploadSoftMain::askKeyFileStep));
        askForKeyFile(UploadStep::create(this, &UploadSoftMain::askPasswordStep),
                      getTransactionDescription());
    });
}

void UploadSoftMain::askPasswordStep()
{
    guarded([this] {
        showPasswordPage(getTransactionDescription(),
                         UploadStep::create(this, &UploadSoftMain::openKeyFileStep));
    });
}

void UploadSoftMain::openKeyFileStep()
{
    guarded([this] {
        openKeyFileThen(getTransactionDescription(),
                        UploadStep::create(this, &UploadSoftMain::prepareSigning));
    });
}

void UploadSoftMain::prepareSigning()
{
    guarded([this] {
        checkBankDataOnMedium(getTransactionDescription());
        const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = getKeyFileSecurityBox();
        // The two flags are tested independently, so one run may do both activations. They come
        // before addUserKeysFromSecurityBox, which thus reads the box after its keys were
        // activated.
        if (hasModeFlag("ActivateUserKeys")) {
            activateCurrentUserKeys(*box);
        }
        if (hasModeFlag("ActivateNewUserKeys")) {
            box->activateNewUserKeys();
        }
        SignProcessor::addUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                  getOutputParameters(), box, false, false);
        // Both signing steps are members of the generic base, hence GenericStep and not
        // UploadStep.
        invokeAction(hasModeFlag("CreateDigitalSignature")
                         ? GenericStep::create(this, &UploadGenericMain::signUploadDigitally)
                         : GenericStep::create(this, &UploadGenericMain::signUploadAuthentication));
    });
}

} // namespace ZeroradaRudazazUdozar
