/*
 * Changes the password of a key file after three numbered password pages. startMode asks for the
 * file; the old password and then the checked new one are handed to a newly created box, and the
 * repeated entry only has to equal newPassword_. Not until changePassword is the file opened and
 * changePin called, after which finishChange reports success. A mismatch leads back to the
 * old-password page, so the whole entry is repeated.
 */
#include "SoftModes/ChangePinSoftMain.h"

#include "Core/DiskFiles.h"
#include "Dialog/InputField.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "SecurityBox/BaseSecurityBox.h"

namespace ZeroradaRudazazUdozar {

namespace {

using ChangePinStep = TemplateGuiButtonCallback<ChangePinSoftMain>;

// The total shown on the step pages. The callers of showStepPage pass 1, 2 and 3 as literals, so
// adding a page means changing both.
constexpr int kStepCount = 3;

Msg makeChangingPinMsg(const std::string& pinLabel)
{
    return Msg::forId(MsgId::ChangingPin, MsgParams().pinLabel(pinLabel));
}

// Used for the confirmation page and for the final result, so both carry the same text even when
// the page is skipped.
Msg makePinChangedMsg(const std::string& pinLabel)
{
    return Msg::forId(MsgId::PinChangeSuccessfull, MsgParams().pinLabel(pinLabel));
}

} // namespace

ChangePinSoftMain::ChangePinSoftMain(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger)
    : OperativeSoftMain(softFactoryOf(securityBoxFactory), std::move(inputParameters),
                        std::move(logger))
{
}

ChangePinSoftMain::~ChangePinSoftMain() = default;

void ChangePinSoftMain::startMode()
{
    guarded([this] {
        progressMessage_.reset();
        askForKeyFile(ChangePinStep::create(this, &ChangePinSoftMain::askForOldPassword),
                      progressMessage_);
    });
}

// Takes the next step as a member pointer and wraps it in a callback itself. Called with step 2,
// it fills the message with "2" and "3" as current step and total.
void ChangePinSoftMain::showStepPage(int32_t messageId, int step, const InputField& field,
                                     ButtonType button, void (ChangePinSoftMain::*next)())
{
    const std::string pinLabel = getPinLabel();
    showInputPage(Msg::forId(messageId, MsgParams()
                                            .step(std::to_string(step))
                                            .stepCount(std::to_string(kStepCount))
                                            .pinLabel(pinLabel)),
                  field, button, ChangePinStep::create(this, next));
}

void ChangePinSoftMain::askForOldPassword()
{
    guarded([this] {
        const std::string pinLabel = getPinLabel();
        showStepPage(MsgId::PleaseEnterOldPinStep, 1,
                     makeOldPinField(MsgParams().pinLabel(pinLabel), MsgParams().pinLabel(pinLabel),
                                     InputFieldKind::Pin),
                     ButtonType::Next, &ChangePinSoftMain::onOldPassword);
    });
}

void ChangePinSoftMain::onOldPassword()
{
    guarded([this] {
        // A box is created on each pass, including the one after a mismatch. The old password is
        // only stored in it here, so a wrong one does not show until changePassword opens the
        // file.
        createSecurityBox();
        createdSecurityBox()->setPin(getEditBoxBytes());
        const std::string pinLabel = getPinLabel();
        showStepPage(MsgId::PleaseEnterNewPinStep, 2,
                     makeNewPinField(MsgParams().pinLabel(pinLabel), MsgParams().pinLabel(pinLabel),
                                     InputFieldKind::Pin),
                     ButtonType::Next, &ChangePinSoftMain::onNewPassword);
    });
}

void ChangePinSoftMain::onNewPassword()
{
    guarded([this] {
        newPassword_ = getEditBoxBytes();
        newPassword_.setSensitive();
        // Checked before setNewPin, so a password that makes the check throw is not handed to the
        // box.
        checkNewPinRegex(newPassword_);
        createdSecurityBox()->setNewPin(newPassword_);
        const std::string pinLabel = getPinLabel();
        showStepPage(MsgId::PleaseEnterNewPinAgainStep, 3,
                     makeNewPinField(MsgParams().pinLabel(pinLabel), MsgParams().pinLabel(pinLabel),
                                     InputFieldKind::Pin),
                     ButtonType::Change, &ChangePinSoftMain::onRepeatedPassword);
    });
}

void ChangePinSoftMain::onRepeatedPassword()
{
    guarded([this] {
        if (!(getEditBoxBytes() == newPassword_)) {
            displayPage(
                Msg::forId(MsgId::ErrorNewPinsAreNotEqual, MsgParams().pinLabel(getPinLabel())),
                std::nullopt, std::nullopt, GuiString(), ButtonType::Retry,
                ChangePinStep::create(this, &ChangePinSoftMain::askForOldPassword), std::nullopt,
                GuiButtonCallbackPtr(), 0);
            return;
        }
        invokeAction(ChangePinStep::create(this, &ChangePinSoftMain::changePassword));
    });
}

void ChangePinSoftMain::changePassword()
{
    guarded([this] {
        const std::string path = getKeyFilePath();
        // Asked before the file is opened, so that one that cannot be written ends the step with
        // neither the password nor the saved path changed.
        if (!keyFileIsWritable(path)) {
            return;
        }
        displayStatus(Msg::forId(MsgId::DiskReadingMediumData), std::nullopt);
        // Getting the box comes before saving the path: if it throws, for instance over the old
        // password, the path is not remembered.
        const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = getKeyFileSecurityBox();
        saveKeyFilePath(path);
        const std::string pinLabel = getPinLabel();
        displayStatus(makeChangingPinMsg(pinLabel), std::nullopt);
        box->changePin();
        const GuiButtonCallbackPtr finish =
            ChangePinStep::create(this, &ChangePinSoftMain::finishChange);
        // With the flag set the confirmation page is left out, but both ways end in finishChange,
        // which is where success is reported.
        if (hasModeFlag("NoPinChangedConfirmation")) {
            invokeAction(finish);
        } else {
            displayWithButton(makePinChangedMsg(pinLabel), std::nullopt, ButtonType::Ok, finish);
        }
    });
}

void ChangePinSoftMain::finishChange()
{
    guarded(
        [this] { returnSuccess(makePinChangedMsg(getPinLabel()), Msg::forId(MsgId::Quitting)); });
}

} // namespace ZeroradaRudazazUdozar
