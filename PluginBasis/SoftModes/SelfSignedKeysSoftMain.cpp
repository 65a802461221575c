/*
 * Takes a run from the start checks to the point where only the mode's own work is left. The
 * checks come before any page; then the key-file page, the password page and the opening follow
 * one another through callbacks, sharing the stored transaction description. The final shared step
 * updates the bank data, activates user keys as the mode flags ask and fills the output, then asks
 * the derived class for its last step and invokes it.
 */
#include "SoftModes/SelfSignedKeysSoftMain.h"

#include "Core/InputParameterNotAllowedException.h"
#include "Core/MissingInputParameterException.h"
#include "Dialog/InputField.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "SecurityBox/SoftSecurityBoxFactory.h"
#include "Signing/SignProcessor.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

using SelfSignedKeysStep = TemplateGuiButtonCallback<SelfSignedKeysSoftMain>;

} // namespace

SelfSignedKeysSoftMain::SelfSignedKeysSoftMain(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger, SecurityApi::ErrorSource source)
    : OperativeSoftMain(softFactoryOf(securityBoxFactory), std::move(inputParameters),
                        std::move(logger)),
      source_(source)
{
}

SelfSignedKeysSoftMain::~SelfSignedKeysSoftMain() = default;

void SelfSignedKeysSoftMain::startMode()
{
    guarded([this] {
        // The new keys replace the keys of an RDH-2 file; a PKCS#12 file
        // chosen by "DiskType" has no such conversion.
        if (getMediumKind() != MediumKind::Rdh2) {
            SecurityApi::raise<InputParameterNotAllowedException>(
                source_, "Only DiskType='RDH2' is supported, but current value is: '" +
                             getInputParameters()->get("DiskType") + "'.");
        }
        // The values are not used here; the calls only make a missing parameter fail now, before
        // the user has picked a file or typed a password.
        for (const char* name :
             {"TransactionDescription", "BankSignature", "CountryCode", "BankCode"}) {
            getRequiredParameter(name);
        }
        // The self-signed certificates name the user by one or the other.
        if (getInputParameters()->get("UserName").empty() &&
            getInputParameters()->get("UserEmail").empty()) {
            SecurityApi::raise<MissingInputParameterException>(
                source_, std::string("Missing plugin parameters '") + "UserName" + "' or '" +
                             "UserEmail" + "'.");
        }
        transactionDescription_ = makeTransactionDescription();
        askForKeyFile(SelfSignedKeysStep::create(this, &SelfSignedKeysSoftMain::askPassword),
                      transactionDescription_);
    });
}

void SelfSignedKeysSoftMain::askPassword()
{
    guarded([this] {
        // The button type is passed explicitly because showPasswordPage would otherwise default to
        // Sign, even for a page that names no sign button.
        showPasswordPage(transactionDescription_,
                         SelfSignedKeysStep::create(this, &SelfSignedKeysSoftMain::openKeyFile),
                         signOrNextButton());
    });
}

void SelfSignedKeysSoftMain::openKeyFile()
{
    guarded([this] {
        openKeyFileThen(transactionDescription_,
                        SelfSignedKeysStep::create(this, &SelfSignedKeysSoftMain::prepareKeys));
    });
}

void SelfSignedKeysSoftMain::prepareKeys()
{
    guarded([this] {
        // The result is ignored because the steps that follow are the same whether or not the
        // medium keeps the bank's data.
        checkBankDataOnMedium(transactionDescription_);
        const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = getKeyFileSecurityBox();
        // The two flags are independent, and with both set the current keys are activated before
        // the new ones. The output is filled afterwards, so it is read from the box as the
        // activations left it.
        if (hasModeFlag("ActivateUserKeys")) {
            activateCurrentUserKeys(*box);
        }
        if (hasModeFlag("ActivateNewUserKeys")) {
            box->activateNewUserKeys();
        }
        SignProcessor::addUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                  getOutputParameters(), box, false, false);
        // Reached only when nothing above has thrown. makeLastStep is virtual, so control passes
        // to the derived mode here, with the box open and the user's keys already in the output
        // parameters.
        invokeAction(makeLastStep());
    });
}

} // namespace ZeroradaRudazazUdozar
