/*
 * Signs the page's data in a chain of steps that runs from the parameter check through file,
 * password and bank data to the signature. The user-id page is a side branch: it comes between
 * bank data and signing when it is asked for, repeats until the medium accepts an id, and then
 * rejoins the main path at the preparation of the keys. The steps share the transaction
 * description and the box held by the base class, which must be open before the bank data are
 * checked.
 */
#include "SoftModes/SignSoftMain.h"

#include "Common/Exceptions/ParameterException.h"
#include "Core/InputParameterChecker.h"
#include "Dialog/InputField.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "Signing/SignProcessor.h"

namespace ZeroradaRudazazUdozar {

namespace {

using SignStep = TemplateGuiButtonCallback<SignSoftMain>;

} // namespace

SignSoftMain::SignSoftMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                           SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                           SecurityApi::HeapObjectPtr<Logger> logger)
    : OperativeSoftMain(softFactoryOf(securityBoxFactory), std::move(inputParameters),
                        std::move(logger))
{
}

SignSoftMain::~SignSoftMain() = default;

void SignSoftMain::startMode()
{
    guarded([this] {
        ModeCheckOptions options;
        options.digitalSignatureSupported = getSoftFactory()->supportsDigitalSignature2() ? 1 : 0;
        options.nonCardMedium = 1;
        // The options tell the checker what this medium can do, here whether the factory supports
        // the digital signature, so an unsuitable request can be refused before any page appears.
        InputParameterChecker(getInputParameters())
            .checkModeParameters("sign", options, getSoftFactory()->protocolFamily);
        transactionDescription_ = makeTransactionDescription();
        askForKeyFile(SignStep::create(this, &SignSoftMain::askPassword), transactionDescription_);
    });
}

void SignSoftMain::askPassword()
{
    guarded([this] {
        showPasswordPage(transactionDescription_,
                         SignStep::create(this, &SignSoftMain::openKeyFile));
    });
}

void SignSoftMain::openKeyFile()
{
    guarded([this] {
        openKeyFileThen(transactionDescription_,
                        SignStep::create(this, &SignSoftMain::checkBankData));
    });
}

void SignSoftMain::checkBankData()
{
    guarded([this] {
        // A medium that does not keep the bank's data goes straight to signing, so "ChangeUserID"
        // has no effect on it.
        if (!checkBankDataOnMedium(transactionDescription_)) {
            prepareSigning();
            return;
        }
        if (hasModeFlag("ChangeUserID")) {
            showUserIdPage(MsgId::PleaseChangeUserId);
        } else {
            // prepareSigning has its own guard and returns normally even after a failure it has
            // handled, so nothing that depends on its success may follow the call.
            prepareSigning();
        }
    });
}

void SignSoftMain::showUserIdPage(int32_t messageId)
{
    const std::string label = getUserIdLabel().getText().value_or("");
    MsgParams params = MsgParams().userIdLabel(label);
    // Only the first request names the id now on the medium; the message after a refused entry is
    // given just the label.
    if (messageId == MsgId::PleaseChangeUserId) {
        params = params.oldUserId(getKeyFileSecurityBox()->getUserId());
    }
    showInputPage(Msg::forId(messageId, params),
                  makeUserIdField(MsgParams().userIdLabel(label), MsgParams().userIdLabel(label),
                                  InputFieldKind::Clear),
                  ButtonType::Next, SignStep::create(this, &SignSoftMain::changeUserId));
}

void SignSoftMain::changeUserId()
{
    guarded([this] {
        const std::string label = getUserIdLabel().getText().value_or("");
        displayStatus(Msg::forId(MsgId::WritingUserId, MsgParams().userIdLabel(label)),
                      transactionDescription_);
        const std::string userId = getEditBoxText();
        bool accepted = false;
        // An empty entry never reaches the medium and counts as refused. For example, "" leaves
        // accepted false and leads back to the page with the re-enter message.
        if (!userId.empty()) {
            try {
                getKeyFileSecurityBox()->setUserId(userId);
                // Set only after setUserId has returned. Exceptions other than ParameterException
                // are not caught here and go to the guard, so they do not lead to another request
                // for the id.
                accepted = true;
            } catch (const SecurityApi::ParameterException&) {
                // A user id the medium rejects is asked for again.
            }
        }
        // Signing starts outside the try block, so that a ParameterException from there cannot be
        // mistaken for a refused user id.
        if (accepted) {
            prepareSigning();
        } else {
            showUserIdPage(MsgId::ErrorPleaseReEnterUserIdWasWrong);
        }
    });
}

void SignSoftMain::prepareSigning()
{
    guarded([this] {
        const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = getKeyFileSecurityBox();
        // Activation comes before the output is filled and before signing, so both work on the box
        // as the activations left it. With both flags set, the current keys go first.
        if (hasModeFlag("ActivateUserKeys")) {
            activateCurrentUserKeys(*box);
        }
        if (hasModeFlag("ActivateNewUserKeys")) {
            box->activateNewUserKeys();
        }
        SignProcessor::addUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                  getOutputParameters(), box, false, false);
        // The flag alone picks the key: set, it leads to the digital-signature adapter, otherwise
        // to the authentication adapter.
        if (hasModeFlag("CreateDigitalSignature")) {
            signWithDigitalSignatureKey();
        } else {
            signWithAuthenticationKey();
        }
    });
}

void SignSoftMain::signWithAuthenticationKey()
{
    sign(false);
}

void SignSoftMain::signWithDigitalSignatureKey()
{
    sign(true);
}

void SignSoftMain::sign(bool digital)
{
    // digital is captured by value, as the guard's body needs it to choose the adapter.
    guarded([this, digital] {
        displayStatus(Msg::forId(MsgId::SigningOrder), transactionDescription_);
        const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = getKeyFileSecurityBox();
        const auto adapter = digital ? SignProcessor::makeDigSigningAdapter(box)
                                     : SignProcessor::makeAutSigningAdapter(box);
        SignProcessor::computeSignatureData(getLogger(), getInputParameters(),
                                            getOutputParameters(), box, adapter);
        // Stands in the same guard after the computation, so an exception while signing keeps the
        // run from reporting success.
        returnSuccess(transactionDescription_, Msg::forId(MsgId::SendingData));
    });
}

} // namespace ZeroradaRudazazUdozar
