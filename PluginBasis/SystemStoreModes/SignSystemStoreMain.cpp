/*
 * Signs a page's order with a certificate of the store. startMode checks the parameters and shows
 * the transaction description, the base then finds the certificate and makes the security box, and
 * its continuation leads through verifyBankSignatureStep to signStep. The description is kept in a
 * member because signStep, run later from a callback, shows it again.
 */
#include "SystemStoreModes/SignSystemStoreMain.h"

#include "Core/InputParameterChecker.h"
#include "Core/ParameterNames.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "ModeSteps/MessageBuilders.h"
#include "Signing/SignProcessor.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

SignSystemStoreMain::SignSystemStoreMain(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger)
    : SystemStoreMain(std::move(securityBoxFactory), std::move(inputParameters), std::move(logger))
{
}

SignSystemStoreMain::~SignSystemStoreMain() = default;

void SignSystemStoreMain::startMode(const ModeCheckOptions& capabilities)
{
    InputParameterChecker(getInputParameters())
        .checkModeParameters("sign", capabilities, getSecurityBoxFactory()->protocolFamily);
    // The description arrives Base64-encoded and is decoded once here, after the parameter check.
    modeMessage_ =
        msgFromString(base64Decode(getInputParameters()->get(ParamName::TransactionDescription)));
    startWithPage(TemplateGuiButtonCallback<SignSystemStoreMain>::create(
                      this, &SignSystemStoreMain::verifyBankSignatureStep),
                  modeMessage_, ButtonType::Sign);
}

void SignSystemStoreMain::verifyBankSignatureStep()
{
    try {
        verifyStoreBankSignature();
        // Signing is a step of its own that is queued only after the check returned normally, so a
        // failed bank signature never leads to signStep.
        invokeAction(TemplateGuiButtonCallback<SignSystemStoreMain>::create(
            this, &SignSystemStoreMain::signStep));
    } catch (...) {
        handlePendingException();
    }
}

void SignSystemStoreMain::signStep()
{
    try {
        displayStatus(Msg::forId(MsgId::SigningOrder), modeMessage_);
        const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = getSecurityBox();
        // The adapter is made from the same box that is passed along, so the signature and the
        // user keys added below come from one certificate.
        SignProcessor::computeSignatureData(getLogger(), getInputParameters(),
                                            getOutputParameters(), box,
                                            SignProcessor::makeAutSigningAdapter(box));
        SignProcessor::addUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                  getOutputParameters(), box, false, false);
        // An exception in either call above skips this line, so success is reported only with both
        // the signature data and the keys in the output.
        returnSuccess(modeMessage_, Msg::forId(MsgId::SendingData));
    } catch (...) {
        handlePendingException();
    }
}

} // namespace ZeroradaRudazazUdozar
