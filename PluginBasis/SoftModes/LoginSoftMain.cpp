/*
 * Runs the login as a chain of steps: parameter check and key-file page, password page, opening of
 * the file, signing, success. Each step passes the next one on as a callback, so the transaction
 * description made in the first step is kept in the object for the later pages. The step bodies
 * run inside the guard, and a step that throws before passing on its successor goes to the failure
 * handling instead.
 */
#include "SoftModes/LoginSoftMain.h"

#include "Core/InputParameterChecker.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "Signing/SignProcessor.h"

namespace ZeroradaRudazazUdozar {

namespace {

using LoginStep = TemplateGuiButtonCallback<LoginSoftMain>;

} // namespace

// softFactoryOf raises a ParameterException for a factory that is not a key-file one. It leaves
// the constructor, since no guard is running yet.
LoginSoftMain::LoginSoftMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                             SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                             SecurityApi::HeapObjectPtr<Logger> logger)
    : OperativeSoftMain(softFactoryOf(securityBoxFactory), std::move(inputParameters),
                        std::move(logger))
{
}

LoginSoftMain::~LoginSoftMain() = default;

void LoginSoftMain::startMode()
{
    guarded([this] {
        ModeCheckOptions options;
        options.digitalSignatureSupported = getSoftFactory()->supportsDigitalSignature2() ? 1 : 0;
        options.nonCardMedium = 1;
        // Checked before the first page, so that parameters the checker refuses stop the run
        // before the user is asked for a file.
        InputParameterChecker(getInputParameters())
            .checkModeParameters("login", options, getSoftFactory()->protocolFamily);
        transactionDescription_ = makeTransactionDescription();
        askForKeyFile(LoginStep::create(this, &LoginSoftMain::askPassword),
                      transactionDescription_);
    });
}

void LoginSoftMain::askPassword()
{
    guarded([this] {
        showPasswordPage(transactionDescription_,
                         LoginStep::create(this, &LoginSoftMain::openKeyFile));
    });
}

void LoginSoftMain::openKeyFile()
{
    guarded([this] {
        openKeyFileThen(transactionDescription_,
                        LoginStep::create(this, &LoginSoftMain::signLogin));
    });
}

void LoginSoftMain::signLogin()
{
    guarded([this] {
        displayStatus(Msg::forId(MsgId::DiskReadingMediumData), transactionDescription_);
        // openKeyFileThen has already opened the box, so this returns the same one and does not
        // open the medium again.
        const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = getKeyFileSecurityBox();
        SignProcessor::addUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                  getOutputParameters(), box, false, false);
        displayStatus(Msg::forId(MsgId::SigningOrder), transactionDescription_);
        // The adapter is fixed to the authentication key; unlike in the sign mode, no mode flag
        // chooses another.
        SignProcessor::computeSignatureDataForLogin(getLogger(), getInputParameters(),
                                                    getOutputParameters(), box,
                                                    SignProcessor::makeAutSigningAdapter(box));
        invokeAction(LoginStep::create(this, &LoginSoftMain::finishLogin));
    });
}

void LoginSoftMain::finishLogin()
{
    guarded([this] { returnSuccess(transactionDescription_, Msg::forId(MsgId::SendingData)); });
}

} // namespace ZeroradaRudazazUdozar
