/*
 * Sets up a key file for a bank access and creates the file first if it does not exist.
 * askPassword splits the run: an existing file needs one password page and goes straight to
 * openKeyFile, while a new one takes two password pages, for one medium kind also a user id, and
 * then createKeyFile before it joins the same path. newPassword_ carries the branch taken, being
 * empty for an existing file. After the account choice, setUpKeyFile does the writing, fills the
 * output parameters and reports success.
 */
#include "SoftModes/InitSoftMain.h"

#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/Raise.h"
#include "Core/DiskFiles.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Dialog/InputField.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "ModeSteps/BankCertificates.h"
#include "ModeSteps/InitParameters.h"
#include "SecurityBox/SoftSecurityBox.h"

#include <optional>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SoftModes/InitSoftMain"};

constexpr int32_t kMediumKindRdh1 = 0;
// The longest user id checkUserId accepts, in bytes: 8 pass, 9 are refused.
constexpr size_t kMaxRdh1UserIdBytes = 8;

} // namespace

InitSoftMain::InitSoftMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                           SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                           SecurityApi::HeapObjectPtr<Logger> logger)
    : SoftMain(softFactoryOf(securityBoxFactory), std::move(inputParameters), std::move(logger))
{
}

InitSoftMain::~InitSoftMain() = default;

GuiButtonCallbackPtr InitSoftMain::step(InitStep member)
{
    return TemplateGuiButtonCallback<InitSoftMain>::create(this, member);
}

// Built anew on each call and not stored, because the key file path it names can change when the
// user goes back and chooses another file.
Msg InitSoftMain::progressMessage()
{
    return Msg::forId(MsgId::DiskInitDiskInProgress,
                      MsgParams().filename(getKeyFilePath()).detailInfo(getDetailInfoText()));
}

void InitSoftMain::start()
{
    setRetryCallback(step(&InitSoftMain::start));
    checkParameters();
}

void InitSoftMain::finish()
{
    discardUnwrittenKeyFile();
    logOutputParameters();
}

void InitSoftMain::checkParameters()
{
    guarded([this] {
        // The parameter check is handed over as a callable instead of being called first, so
        // readBankKeys runs it as part of its own work.
        BankCertificates::readBankKeys([this] { checkInitParameters(*this); }, kSource);
        // Set once the bank keys have been read. Until then a retry goes to whatever was
        // registered before, which on the first pass is start.
        setRetryCallback(step(&InitSoftMain::checkParameters));
        chooseKeyFileForSetUp(step(&InitSoftMain::askPassword));
    });
}

void InitSoftMain::askPassword()
{
    guarded([this] {
        createSecurityBox();
        // Cleared on each pass because openKeyFile takes an empty value to mean that the password
        // is in the edit box. Without this, a user who typed a new password, went back and chose
        // an existing file would have it opened with the leftover one.
        newPassword_ = SecurityApi::ByteArray();
        const std::string pinLabel = getPinLabel();
        if (!keyFileExists()) {
            showInputPage(
                Msg::forId(MsgId::DiskPleaseEnterInitialPin, MsgParams().pinLabel(pinLabel)),
                makeNewPinField(MsgParams().pinLabel(pinLabel), MsgParams().pinLabel(pinLabel),
                                InputFieldKind::Pin),
                ButtonType::Next, step(&InitSoftMain::askNewPasswordAgain));
            return;
        }
        showInputPage(progressMessage(),
                      makePinField(MsgParams().pinLabel(pinLabel), MsgParams().pinLabel(pinLabel),
                                   InputFieldKind::Pin),
                      ButtonType::Init, step(&InitSoftMain::openKeyFile));
    });
}

void InitSoftMain::askNewPasswordAgain()
{
    guarded([this] {
        newPassword_ = getEditBoxBytes();
        newPassword_.setSensitive();
        checkNewPinRegex(newPassword_);
        createdSecurityBox()->setNewPin(newPassword_);
        const std::string pinLabel = getPinLabel();
        showInputPage(
            Msg::forId(MsgId::DiskPleaseReEnterInitialPin, MsgParams().pinLabel(pinLabel)),
            makeNewPinField(MsgParams().pinLabel(pinLabel), MsgParams().pinLabel(pinLabel),
                            InputFieldKind::Pin),
            ButtonType::Next, step(&InitSoftMain::confirmNewPassword));
    });
}

void InitSoftMain::confirmNewPassword()
{
    guarded([this] {
        // Retry returns to askPassword, which creates a new box and looks again whether the file
        // exists, so nothing of the failed entry is carried over.
        if (!(getEditBoxBytes() == newPassword_)) {
            displayPage(
                Msg::forId(MsgId::ErrorNewPinsAreNotEqual, MsgParams().pinLabel(getPinLabel())),
                std::nullopt, std::nullopt, GuiString(), ButtonType::Retry,
                step(&InitSoftMain::askPassword), std::nullopt, GuiButtonCallbackPtr(), 0);
            return;
        }
        // Only the RDH-1 kind keeps a user id that has to be typed in; other kinds go on to
        // createKeyFile directly.
        invokeAction(getMediumKind() == kMediumKindRdh1 ? step(&InitSoftMain::askUserId)
                                                        : step(&InitSoftMain::createKeyFile));
    });
}

// The two user-id steps leave their failures to the dialog's handler.
void InitSoftMain::askUserId()
{
    const std::string label = getUserIdLabel().getText().value_or("");
    showInputPage(
        Msg::forId(MsgId::DiskPleaseEnterUserIdForRdh1Disk, MsgParams().userIdLabel(label)),
        makeUserIdField(MsgParams().userIdLabel(label), MsgParams().userIdLabel(label),
                        InputFieldKind::Clear),
        ButtonType::Init, step(&InitSoftMain::checkUserId));
}

void InitSoftMain::checkUserId()
{
    const std::string userId = getEditBoxText();
    // The file keeps the user id as Windows-1252 bytes: one it cannot hold
    // is refused like one of the wrong length.
    const std::optional<SecurityApi::ByteArray> stored =
        SoftSecurityBox::toRdh1Text(SecurityApi::ByteArray(userId));
    // An empty id, one of 9 bytes or more and one without a Windows-1252 form all lead to the same
    // error page. The converted bytes serve only for this test; the box is given the id as typed.
    if (userId.empty() || userId.size() > kMaxRdh1UserIdBytes || !stored) {
        const std::string label = getUserIdLabel().getText().value_or("");
        displayPage(
            Msg::forId(MsgId::ErrorDiskInvalidUserIdForRdh1Disk, MsgParams().userIdLabel(label)),
            std::nullopt, std::nullopt, GuiString(), ButtonType::Retry,
            step(&InitSoftMain::askUserId), std::nullopt, GuiButtonCallbackPtr(), 0);
        return;
    }
    createdSecurityBox()->setMediumUserId(SecurityApi::ByteArray(userId));
    invokeAction(step(&InitSoftMain::createKeyFile));
}

void InitSoftMain::createKeyFile()
{
    guarded([this] {
        displayStatus(Msg::forId(MsgId::DiskCreatingMedium), progressMessage());
        // The PIN has to be in the box before createMedium, because the file is made with it and
        // openKeyFile sets the same one to read it back.
        createdSecurityBox()->setPin(newPassword_);
        createMedium();
        invokeAction(step(&InitSoftMain::openKeyFile));
    });
}

void InitSoftMain::openKeyFile()
{
    guarded([this] {
        const std::string path = getKeyFilePath();
        // Retry goes back to checkParameters and not to this step, so the user can choose a
        // different file.
        if (!isFileWritable(path)) {
            displayPage(
                Msg::forId(MsgId::ErrorDiskErrorAccessingKeyFile, MsgParams().filename(path)),
                std::nullopt, std::nullopt, GuiString(), ButtonType::Retry,
                step(&InitSoftMain::checkParameters), std::nullopt, GuiButtonCallbackPtr(), 0);
            return;
        }
        // For a file just created the edit box last held the repeated password or the user id, so
        // the kept password is used. For an existing file the edit box holds what was typed on the
        // page before.
        if (newPassword_.empty()) {
            createdSecurityBox()->setPin(getEditBoxBytes());
        } else {
            createdSecurityBox()->setPin(newPassword_);
        }
        displayStatus(Msg::forId(MsgId::CardReadingMediumData), progressMessage());
        // Called for its effect: it opens the file with the PIN set above, so a failure shows up
        // before an account is offered. The returned box is not needed here.
        getKeyFileSecurityBox();
        updateStatus(Msg::forId(MsgId::CardReadingMediumData));
        // The choice reaches the file, and the file's path the settings,
        // only with the set-up's writes: a run that ends before leaves both
        // as they were.
        offerBankingAccountChoice(step(&InitSoftMain::setUpKeyFile), AccountWrite::Held);
    });
}

void InitSoftMain::setUpKeyFile()
{
    guarded([this] {
        displayStatus(Msg::forId(MsgId::CardSettingUpMedium), progressMessage());
        // Comes before the first write, so that bank keys it refuses leave the file untouched.
        refuseUnusableBankKeys();
        // The writes run inside one callable, in a fixed order: the held account, then the
        // initialization data, then the activation. An exception in one of them skips those after
        // it.
        writeKeyFileSetUp([this](BaseSecurityBox& box) {
            writeHeldInitializationAccount();
            writeInitDataToMedium(*this, getKeyFileSecurityBox(), InitMediumVariant::KeyFile);
            OutputParameters& out = *getOutputParameters();
            const InputParameters& input = *getInputParameters();
            // The user and customer ids are taken from the request, whereas the security method is
            // asked of the box, which knows what kind of file it has open.
            out[OutputField::UserID] = input.get("UserID");
            out[OutputField::SecurityMethod] = box.getSecurityMethodName();
            out[OutputField::CustSysID] = input.get("CustSysID");
            if (hasModeFlag("ActivateUserKeys")) {
                box.activateUserKeys();
            }
        });
        returnSuccess(progressMessage(), Msg::forId(MsgId::SendingData));
    });
}

} // namespace ZeroradaRudazazUdozar
