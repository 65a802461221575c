/*
 * Uploads a payment file signed with a certificate of the store. startMode lets the generic upload
 * run first and gives it findCertificateStep to go on with; that step uses the base's certificate
 * search, whose continuation is signAuthentication.
 */
#include "SystemStoreModes/UploadSystemStoreMain.h"

#include "Dialog/TemplateGuiButtonCallback.h"
#include "ModeSteps/UploadGenericMainSteps.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

// The certificate-store instance of the generic upload lives here, beside
// its only user, so that a library without certificate-store modes holds
// none of it.
template class UploadGenericMain<SystemStoreMain>;

namespace {

using UploadStep = TemplateGuiButtonCallback<UploadSystemStoreMain>;

} // namespace

UploadSystemStoreMain::UploadSystemStoreMain(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger)
    : UploadGenericMain<SystemStoreMain>(std::move(securityBoxFactory), std::move(inputParameters),
                                         std::move(logger))
{
}

UploadSystemStoreMain::~UploadSystemStoreMain() = default;

void UploadSystemStoreMain::startMode(const ModeCheckOptions& capabilities)
{
    startUpload(capabilities,
                UploadStep::create(this, &UploadSystemStoreMain::findCertificateStep));
}

void UploadSystemStoreMain::findCertificateStep()
{
    try {
        // Replaces the retry that start() set, before the search begins, so that a certificate not
        // found leads back here and not to the whole upload.
        setRetryCallback(UploadStep::create(this, &UploadSystemStoreMain::findCertificateStep));
        // No page is needed here, so the search starts at once.
        startWithoutPage(UploadStep::create(this, &UploadSystemStoreMain::signAuthentication));
    } catch (...) {
        handlePendingException();
    }
}

void UploadSystemStoreMain::signAuthentication()
{
    try {
        verifyStoreBankSignature();
    } catch (...) {
        handlePendingException();
        // handlePendingException normally returns after showing its page. Without this return,
        // control would fall through to signUpload and sign although the bank's signature was not
        // verified.
        return;
    }
    signUpload(false);
}

} // namespace ZeroradaRudazazUdozar
