/*
 * Initialises with a certificate of the store in two steps that follow the base's certificate
 * choice. start() of the base calls startMode, which checks the parameters and shows the page; the
 * page's button finds the certificate, and only then does the base run verifyInitSignatureStep,
 * which leads to finishInitStep. Both steps rely on getSecurityBox, which throws until the
 * certificate step has stored a box.
 */
#include "SystemStoreModes/LetterInitSystemStoreMain.h"

#include "Core/InputParameterChecker.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "Signing/SignProcessor.h"
#include "Signing/VerifyProcessor.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

LetterInitSystemStoreMain::LetterInitSystemStoreMain(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger)
    : SystemStoreMain(std::move(securityBoxFactory), std::move(inputParameters), std::move(logger))
{
}

LetterInitSystemStoreMain::~LetterInitSystemStoreMain() = default;

void LetterInitSystemStoreMain::startMode(const ModeCheckOptions& capabilities)
{
    // start() wraps this call, so an exception raised here goes to handlePendingException with the
    // retry already set, before a page is shown.
    InputParameterChecker(getInputParameters())
        .checkModeParameters("init", capabilities, getSecurityBoxFactory()->protocolFamily);
    modeMessage_ = Msg::forId(MsgId::SystemStoreInitDescription);
    // Next is only the default: with a non-empty sign button label startWithPage shows Sign
    // instead.
    startWithPage(TemplateGuiButtonCallback<LetterInitSystemStoreMain>::create(
                      this, &LetterInitSystemStoreMain::verifyInitSignatureStep),
                  modeMessage_, ButtonType::Next);
}

void LetterInitSystemStoreMain::verifyInitSignatureStep()
{
    try {
        updateStatus(Msg::forId(MsgId::VerifyingBankSignature));
        getLogger()->info("Verifying bank signature (in software)");
        VerifyProcessor::verifyInitSignatureInSoftware(getLogger(), getInputParameters(),
                                                       getSecurityBox());
        getLogger()->info("Bank signature correct");
        // Reached only when the check did not throw, so no user keys go into the output after a
        // failed bank signature.
        invokeAction(TemplateGuiButtonCallback<LetterInitSystemStoreMain>::create(
            this, &LetterInitSystemStoreMain::finishInitStep));
    } catch (...) {
        handlePendingException();
    }
}

void LetterInitSystemStoreMain::finishInitStep()
{
    try {
        displayStatus(Msg::forId(MsgId::SigningOrder),
                      Msg::forId(MsgId::DiskMediumInitialisedSuccessfully));
        const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = getSecurityBox();
        SignProcessor::addUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                  getOutputParameters(), box, true, false);
        (*getOutputParameters())[OutputField::SignatureTimestamp] = Tools::getTimestamp();
        (*getOutputParameters())[OutputField::SecurityMethod] = box->getSecurityMethodName();
        // Comes last, once the keys, the timestamp and the security method are in the output
        // parameters; an exception above goes to the error mapping and skips the success message.
        returnSuccess(Msg::forId(MsgId::DiskMediumInitialisedSuccessfully),
                      Msg::forId(MsgId::SendingData));
    } catch (...) {
        handlePendingException();
    }
}

} // namespace ZeroradaRudazazUdozar
