/*
 * Carries a key-file run from its start to the opened file and supplies the steps the modes share.
 * Starting sets the retry step and the bank keys and then calls the mode, which asks for the file,
 * shows the password page and opens the file through a callback given at each stage. The chosen
 * path lives in the base class, while the key-file page's next step and message are held here.
 * Helpers without a guard of their own, such as the opening, rely on the calling step's guard.
 */
#include "SoftModes/OperativeSoftMain.h"

#include "Common/Exceptions/Raise.h"
#include "Core/DiskFiles.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Core/Tools.h"
#include "Dialog/InputField.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "ModeSteps/BankCertificates.h"
#include "ModeSteps/MessageBuilders.h"

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SoftModes/OperativeSoftMain"};

using OperativeStep = TemplateGuiButtonCallback<OperativeSoftMain>;

} // namespace

OperativeSoftMain::~OperativeSoftMain() = default;

void OperativeSoftMain::start()
{
    guarded([this] {
        // Set before anything else, so that an error page for a failure while the bank keys are
        // filled already has a Retry that repeats the whole start.
        setRetryCallback(OperativeStep::create(this, &OperativeSoftMain::start));
        BankCertificates::fillBankKeys(*this, kSource);
        BankCertificates::fillNewBankKeys(*this, kSource);
        startMode();
    });
}

void OperativeSoftMain::finish()
{
    guarded([this] {
        finishMode();
        discardUnwrittenKeyFile();
        logOutputParameters();
    });
}

void OperativeSoftMain::askForKeyFile(const GuiButtonCallbackPtr& continuation,
                                      const Optional<Msg>& message)
{
    // Kept in members because the page is drawn again after browsing and then needs the same next
    // step and message.
    keyFileContinuation_ = continuation;
    keyFilePageMessage_ = message;
    invokeAction(OperativeStep::create(this, &OperativeSoftMain::showKeyFilePage));
}

void OperativeSoftMain::showKeyFilePage()
{
    const ButtonType buttonType = signOrNextButton();
    const std::string browse =
        resolveMsg(Msg::forId(MsgId::ButtonTextBrowse)).getText().value_or("");
    const std::string& path = getKeyFilePath();
    const Msg fileText =
        path.empty() ? Msg::forId(MsgId::DiskSelectKeyFile, MsgParams().buttonTextBrowse(browse))
                     : Msg::forId(MsgId::DiskSelectKeyFileName,
                                  MsgParams().filename(path).buttonTextBrowse(browse));
    displayPage(makeDetailText(getMsgResolver(), keyFilePageMessage_, fileText), std::nullopt,
                std::nullopt, GuiString(), buttonType, keyFileContinuation_, ButtonType::Browse,
                OperativeStep::create(this, &OperativeSoftMain::browseKeyFile), 0);
    // Without a path there is no file to go on with. The button is also enabled explicitly,
    // because this method draws the page again once a file has been picked.
    if (path.empty()) {
        getGui()->disableButton();
    } else {
        getGui()->enableButton();
    }
}

void OperativeSoftMain::browseKeyFile()
{
    const std::string allFiles = resolveMsg(Msg::forId(MsgId::AllFiles)).getText().value_or("");
    const std::string chosen = chooseFile(getKeyFilePath(), allFiles, getKeyFileFilter(),
                                          getKeyFileFilterLabel(), true, "key");
    // An empty result keeps the earlier path. The page is drawn again in both cases.
    if (!chosen.empty()) {
        setKeyFilePath(chosen);
    }
    showKeyFilePage();
}

Msg OperativeSoftMain::makeTransactionDescription() const
{
    return msgFromString(Tools::base64Decode(getInputParameters()->get("TransactionDescription")));
}

void OperativeSoftMain::showPasswordPage(const Optional<Msg>& message,
                                         const GuiButtonCallbackPtr& next, ButtonType button)
{
    const std::string pinLabel = getPinLabel();
    showInputPage(message,
                  makePinField(MsgParams().pinLabel(pinLabel), MsgParams().pinLabel(pinLabel),
                               InputFieldKind::Pin),
                  button, next);
}

bool OperativeSoftMain::checkBankDataOnMedium(const Optional<Msg>& message)
{
    displayStatus(Msg::forId(MsgId::DiskReadingMediumData), message);
    if (!getKeyFileSecurityBox()->isBankKeySupported()) {
        verifyBankSignature(0);
        return false;
    }
    // The order counts: the signature is checked after the page's bank keys have been taken over,
    // and the account data come last, so an exception in either earlier step keeps them from being
    // applied.
    updateBankKeys();
    verifyBankSignature(0);
    applyNewAccountData();
    return true;
}

ButtonType OperativeSoftMain::signOrNextButton() const
{
    // The decoded text decides, and only whether it is empty: "U2lnbg==" decodes to "Sign" and
    // gives the Sign button, an absent parameter gives Next.
    const bool signLabel =
        !Tools::base64Decode(getInputParameters()->get("SignButtonLabel")).empty();
    return signLabel ? ButtonType::Sign : ButtonType::Next;
}

void OperativeSoftMain::activateCurrentUserKeys(BaseSecurityBox& box)
{
    // One active key is not enough: with only the cipher key active the method goes on and
    // activates.
    if (box.isUserCiphKeyActive() && box.isUserSignKeyActive()) {
        return;
    }
    // The moduli are not used; the two reads are here for the exception a missing key raises, and
    // so must stay ahead of the activation.
    box.getPublicUserSignKeyModulus();
    box.getPublicUserCiphKeyModulus();
    box.activateUserKeys();
}

void OperativeSoftMain::openKeyFileThen(const Optional<Msg>& message,
                                        const GuiButtonCallbackPtr& next)
{
    const Msg reading = Msg::forId(MsgId::DiskReadingMediumData);
    displayStatus(reading, message);
    const std::string path = getKeyFilePath();
    if (!keyFileIsWritable(path)) {
        return;
    }
    // createSecurityBox drops any earlier box and makes one that is not opened yet. The password
    // must be in it before getKeyFileSecurityBox, whose first call on a new box opens the medium.
    createSecurityBox();
    createdSecurityBox()->setPin(getEditBoxBytes());
    displayStatus(reading, message);
    getKeyFileSecurityBox();
    // Remembered only after the file has opened, so a failed opening leaves the earlier path in
    // the settings. If the path cannot be saved, this raises and the next step does not run.
    saveKeyFilePath(path);
    selectBankingAccountForSigning(next);
}

bool OperativeSoftMain::keyFileIsWritable(const std::string& path)
{
    if (isFileWritable(path)) {
        return true;
    }
    // Retry runs startMode and not start, so the bank keys are not filled from the certificates a
    // second time.
    displayPage(Msg::forId(MsgId::ErrorDiskErrorAccessingKeyFile, MsgParams().filename(path)),
                std::nullopt, std::nullopt, GuiString(), ButtonType::Retry,
                OperativeStep::create(this, &OperativeSoftMain::restartMode), std::nullopt,
                GuiButtonCallbackPtr(), 0);
    return false;
}

void OperativeSoftMain::restartMode()
{
    // The button calls this after the step that showed the page has returned, so it needs a guard
    // of its own.
    guarded([this] { startMode(); });
}

} // namespace ZeroradaRudazazUdozar
