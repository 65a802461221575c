/*
 * Runs a key change as a chain of dialog steps that show a page or invoke the next step through a
 * ChangeKeyStep callback. The old file is opened first, then a new file name is claimed, the new
 * password is typed twice, the bank account is copied to the new file, and finally a second box is
 * opened on that file to generate the key. Paths and password pass between the steps in members.
 * createdFiles() tracks what the run has put on disk, so that a failure can take it back until
 * keep() is called.
 */
#include "SoftModes/ChangeKeySoftMain.h"

#include "Common/Exceptions/Raise.h"
#include "Core/DiskFiles.h"
#include "Core/MissingInputParameterException.h"
#include "Core/OutputParameters.h"
#include "Core/Tools.h"
#include "Core/VersionedFileName.h"
#include "Dialog/InputField.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "ModeSteps/MessageBuilders.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "Signing/SignProcessor.h"

#include <algorithm>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SoftModes/ChangeKeySoftMain"};

using ChangeKeyStep = TemplateGuiButtonCallback<ChangeKeySoftMain>;

// The sizes are compared first, so std::equal cannot read past the end of b. Two empty arrays
// count as equal without their pointers being looked at.
bool sameBytes(const SecurityApi::ByteArray& a, const SecurityApi::ByteArray& b)
{
    return a.size() == b.size() &&
           (a.size() == 0 || std::equal(a.get(), a.get() + a.size(), b.get()));
}

} // namespace

ChangeKeySoftMain::ChangeKeySoftMain(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger)
    : OperativeSoftMain(softFactoryOf(securityBoxFactory), std::move(inputParameters),
                        std::move(logger))
{
    newPassword_.setSensitive();
}

ChangeKeySoftMain::~ChangeKeySoftMain() = default;

void ChangeKeySoftMain::startMode()
{
    guarded([this] {
        // The returned values are not used: the calls are there so that a missing parameter stops
        // the run before the first page.
        for (const char* name :
             {"TransactionDescription", "BankSignature", "CountryCode", "BankCode"}) {
            getRequiredParameter(name);
        }
        // createNewKeys generates a digital-signature key whatever the flags say, so a request
        // that does not ask for one is turned down here, before the user picks a file.
        if (!hasModeFlag("GenerateUserDigSignKey")) {
            SecurityApi::raise<MissingInputParameterException>(
                kSource, "Mode flag 'GenerateUserDigSignKey' required.");
        }
        // Kept in a member because the later steps run as separate callbacks and show the same
        // description again.
        transactionDescription_ = makeTransactionDescription();
        askForKeyFile(ChangeKeyStep::create(this, &ChangeKeySoftMain::askPassword),
                      transactionDescription_);
    });
}

void ChangeKeySoftMain::askPassword()
{
    guarded([this] {
        showPasswordPage(transactionDescription_,
                         ChangeKeyStep::create(this, &ChangeKeySoftMain::openKeyFile),
                         signOrNextButton());
    });
}

void ChangeKeySoftMain::openKeyFile()
{
    guarded([this] {
        // Remembered now because createNewKeys later points the key file path at the new file.
        // prepareNewKeyFile derives the first version to try from this old path.
        oldKeyFilePath_ = getKeyFilePath();
        openKeyFileThen(transactionDescription_,
                        ChangeKeyStep::create(this, &ChangeKeySoftMain::prepareNewKeyFile));
    });
}

void ChangeKeySoftMain::prepareNewKeyFile()
{
    guarded([this] {
        const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = getKeyFileSecurityBox();
        // Bank data and activation go to the old file, which stays in use
        // until the new one is complete.
        if (checkBankDataOnMedium(transactionDescription_)) {
            SignProcessor::addUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                      getOutputParameters(), box, false, false);
            if (hasModeFlag("ActivateUserKeys")) {
                activateCurrentUserKeys(*box);
            }
        }
        VersionedFileName name(oldKeyFilePath_);
        // The search starts one above the old file: if that is version 3, the first candidate is 4
        // and not the old name itself.
        proposeNewKeyFile(name, name.getVersion() + 1);
        invokeAction(ChangeKeyStep::create(this, &ChangeKeySoftMain::chooseNewKeyFile));
    });
}

// Leaves newKeyFilePath_ in one of three states: a path this run has claimed, an empty string when
// the versions are used up, or a path that could not be created. chooseNewKeyFile tells them apart
// and shows a different text for each, so a new outcome here needs a matching case there.
void ChangeKeySoftMain::proposeNewKeyFile(VersionedFileName& name, int32_t first)
{
    // Released first, so that the name claimed before can be claimed again.
    discardCreatedFiles();
    const bool claimed = name.findFreeVersionFrom(first);
    // Read after the search, because the search settles which version `name` stands for.
    const std::string path = name.getPath();
    if (claimed) {
        createdFiles().noteClaimed(path, path);
        newKeyFilePath_ = path;
    } else if (fileExists(path)) {
        // Every version is taken: never propose a file that exists, least
        // of all the old one.
        newKeyFilePath_.clear();
    } else {
        // Not creatable (no such folder, no rights): the new-file page
        // says that the file cannot be accessed there.
        newKeyFilePath_ = path;
    }
}

void ChangeKeySoftMain::chooseNewKeyFile()
{
    guarded([this] {
        // A retry comes back to this page, so the user does not have to pick and open the old file
        // again.
        setRetryCallback(ChangeKeyStep::create(this, &ChangeKeySoftMain::chooseNewKeyFile));
        const std::string browse =
            resolveMsg(Msg::forId(MsgId::ButtonTextBrowse)).getText().value_or("");
        Msg fileText = Msg::forId(MsgId::DiskSelectNewKeyFileName,
                                  MsgParams().filename(newKeyFilePath_).buttonTextBrowse(browse));
        // The empty name is tested first, so that folderRefusesNewFile is asked only about a real
        // path. It is also told whether the run already holds that path, since a claimed name
        // exists on disk and must not count as someone else's file.
        if (newKeyFilePath_.empty()) {
            fileText =
                Msg::forId(MsgId::DiskSelectNewKeyFile, MsgParams().buttonTextBrowse(browse));
        } else if (folderRefusesNewFile(newKeyFilePath_, createdFiles().holds(newKeyFilePath_))) {
            fileText = Msg::forId(MsgId::ErrorDiskErrorAccessingKeyFile,
                                  MsgParams().filename(newKeyFilePath_));
        }
        displayPage(makeDetailText(getMsgResolver(), transactionDescription_, fileText),
                    std::nullopt, std::nullopt, GuiString(), ButtonType::Next,
                    ChangeKeyStep::create(this, &ChangeKeySoftMain::askNewPassword),
                    ButtonType::Browse,
                    ChangeKeyStep::create(this, &ChangeKeySoftMain::browseNewKeyFile), 0);
        // Without a name the user can only browse. The button is set in both cases, so the page
        // does not depend on how an earlier pass through this step left it.
        if (newKeyFilePath_.empty()) {
            getGui()->disableButton();
        } else {
            getGui()->enableButton();
        }
    });
}

void ChangeKeySoftMain::browseNewKeyFile()
{
    guarded([this] {
        const std::string allFiles = resolveMsg(Msg::forId(MsgId::AllFiles)).getText().value_or("");
        const std::string chosen = chooseFile(newKeyFilePath_, allFiles, getKeyFileFilter(),
                                              getKeyFileFilterLabel(), false, "key");
        // An empty result leaves the present name and its claim as they are, and the page is
        // simply shown again.
        if (!chosen.empty()) {
            VersionedFileName name(chosen);
            // Here the search starts at the chosen file's own version, not one above it: choosing
            // a name with version 5 tries 5 first and gives a later one only if 5 is taken.
            proposeNewKeyFile(name, name.getVersion());
        }
        invokeAction(ChangeKeyStep::create(this, &ChangeKeySoftMain::chooseNewKeyFile));
    });
}

void ChangeKeySoftMain::askNewPassword()
{
    guarded([this] {
        // No password for a file its folder does not take: the page says so
        // again, so that Next never leads to an error after the passwords.
        if (folderRefusesNewFile(newKeyFilePath_, createdFiles().holds(newKeyFilePath_))) {
            invokeAction(ChangeKeyStep::create(this, &ChangeKeySoftMain::chooseNewKeyFile));
            return;
        }
        const std::string pinLabel = getPinLabel();
        showInputPage(
            Msg::forId(MsgId::DiskPleaseEnterNewPinForNewMedium, MsgParams().pinLabel(pinLabel)),
            makeNewPinField(MsgParams().pinLabel(pinLabel), MsgParams().pinLabel(pinLabel),
                            InputFieldKind::Pin),
            ButtonType::Next, ChangeKeyStep::create(this, &ChangeKeySoftMain::checkNewPassword));
    });
}

void ChangeKeySoftMain::checkNewPassword()
{
    guarded([this] {
        newPassword_ = getEditBoxBytes();
        // The assignment replaces the whole array, so the mark from the constructor is set again
        // on the new content.
        newPassword_.setSensitive();
        // The check comes before the box is given the password, so one that makes it throw never
        // gets that far.
        checkNewPinRegex(newPassword_);
        getKeyFileSecurityBox()->setNewPin(newPassword_);
        const std::string pinLabel = getPinLabel();
        showInputPage(Msg::forId(MsgId::DiskPleaseEnterNewPinAgainForNewMedium,
                                 MsgParams().pinLabel(pinLabel)),
                      makeNewPinField(MsgParams().pinLabel(pinLabel),
                                      MsgParams().pinLabel(pinLabel), InputFieldKind::Pin),
                      ButtonType::Next,
                      ChangeKeyStep::create(this, &ChangeKeySoftMain::confirmNewPassword));
    });
}

// Uses its own try block where the other steps use guarded, because a failure here must discard
// the created files before the exception is handled.
void ChangeKeySoftMain::confirmNewPassword()
{
    try {
        const SecurityApi::ByteArray repeated = getEditBoxBytes();
        // A mismatch returns without an exception, so the claimed name survives. Retry goes back
        // to askNewPassword, where both entries are typed afresh and newPassword_ is overwritten.
        if (!sameBytes(repeated, newPassword_)) {
            displayPage(
                Msg::forId(MsgId::ErrorNewPinsAreNotEqual, MsgParams().pinLabel(getPinLabel())),
                std::nullopt, std::nullopt, GuiString(), ButtonType::Retry,
                ChangeKeyStep::create(this, &ChangeKeySoftMain::askNewPassword), std::nullopt,
                GuiButtonCallbackPtr(), 0);
            return;
        }
        displayStatus(Msg::forId(MsgId::DiskSettingUpMedium), transactionDescription_);
        // The new file is the run's until its keys are made and its path
        // remembered: a failure on the way and a Cancel after it take it
        // back, and the old file stays the one in use.
        createdFiles().noteWrite(newKeyFilePath_, [this] {
            // The box here is still the one opened on the old file. It got the new password in
            // checkNewPassword, so that step has to come before the copy.
            getKeyFileSecurityBox()->copyBankAccountToNewDisk(newKeyFilePath_);
        });
        invokeAction(ChangeKeyStep::create(this, &ChangeKeySoftMain::createNewKeys));
    } catch (...) {
        // What the run made of the new file goes; a name that held a file
        // before the run is never deleted.
        discardCreatedFiles();
        handlePendingException();
    }
}

void ChangeKeySoftMain::createNewKeys()
{
    guarded([this] {
        setRetryCallback(ChangeKeyStep::create(this, &ChangeKeySoftMain::createNewKeys));
        // Taken as a copy before the old file's box is dropped below; its country code, bank code
        // and user id then select the same account in the new file.
        const SecurityApi::BankingAccount account =
            getKeyFileSecurityBox()->getSelectedBankAccount();
        SecurityApi::HeapObjectPtr<BaseSecurityBox> box;
        // The new file's medium writes it more than once on the way to its
        // keys (generation, activation, reading them out): all of it is the
        // run's until the path is remembered.
        createdFiles().noteWrite(newKeyFilePath_, [&] {
            // The order matters: the old box goes first, the path is switched so that the box
            // created next belongs to the new file, and the PIN is set before
            // getKeyFileSecurityBox hands that box out for use.
            dropSecurityBox();
            setKeyFilePath(newKeyFilePath_);
            createSecurityBox();
            createdSecurityBox()->setPin(newPassword_);
            box = getKeyFileSecurityBox();
            box->selectBankAccount(account.getCountryCode(), account.getBankCode(),
                                   account.getUserId());
            box->generateUserDigSignKey();
            // Only the digital-signature key was generated, so the other two keys are passed as
            // default-constructed values.
            SignProcessor::addNewUserKeysToOutputParameters(
                getLogger(), getInputParameters(), getOutputParameters(), box,
                SecurityApi::PublicKeyRSA(), SecurityApi::PublicKeyRSA(),
                box->getPublicUserDigSignKey());
        });
        // The path is saved before keep() gives up the right to take the file back. If saving
        // throws, keep() is not reached and the new file still belongs to the run.
        saveKeyFilePath(newKeyFilePath_);
        createdFiles().keep();
        OutputParameters& out = *getOutputParameters();
        out[OutputField::SignatureTimestamp] = Tools::getTimestamp();
        out[OutputField::CustSysID] = box->getCustSysId();
        out[OutputField::UserID] = box->getUserId();
        out[OutputField::SecurityMethod] = box->getSecurityMethodName();
        out.setSignatureKeyType(1);
        out[OutputField::SignatureMethod] = box->getSignatureTypeName();
        // The braces allow no narrowing, so a getter returning a type wider than long would fail
        // to compile instead of cutting the number short.
        out[OutputField::UserSignKeyNumber] = Tools::toString(long{box->getUserSignKeyNumber()});
        out[OutputField::UserSignKeyVersion] = Tools::toString(long{box->getUserSignKeyVersion()});
        returnSuccess(transactionDescription_, Msg::forId(MsgId::SendingData));
    });
}

} // namespace ZeroradaRudazazUdozar
