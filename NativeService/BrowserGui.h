#pragma once

#include "Dialog/Task.h"
#include "MessageService.h"

#include "Common/Media/Callback.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"
#include "Common/Values/ByteArray.h"
#include "Core/InputParameters.h"
#include "Dialog/AbstractPluginGui.h"
#include "Dialog/ButtonOrder.h"
#include "Dialog/GuiOperationFactory.h"
#include "Dialog/ModalOperation.h"
#include "Dialog/PrintOperation.h"
#include "SecurityBox/HelperThreadInvoker.h"

#include <json/json.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The dialog of the native host. It draws nothing: the browser extension
// that started the host renders the dialog, and this class describes it.
// A run begins with one "guiSetup" event; every page, and every change of
// single controls, goes out as a "setControls" event naming the controls it
// sets ("message", "statusMessage", "editBox", "comboBox", "button1" to
// "button3"). In the other direction the native service hands over every
// event of the run; the dialog takes the size of the extension's dialog
// area from its "guiStatus", and from a "buttonClick" the typed text, the
// chosen list entry and the clicked button, whose step it runs.
//
// Everything runs on the program's main thread. A step runs inside the
// call that hands it over, so the service reads no further event until the
// step (and whatever it chains) has returned. System dialogs (file choice,
// certificate choice, printing) run as modal operations on the hidden
// service window, with the extension's buttons disabled meanwhile.
//
// What the user typed (a PIN, perhaps) is kept in a sensitive array, wiped
// when the next click replaces it and when the dialog goes; a masked field
// is always described with an empty text.
class BrowserGui : public AbstractPluginGui {
public:
    // The system dialogs of the desktop, on a new hidden service window.
    BrowserGui(SecurityApi::HeapObjectPtr<MessageService> messageService,
               const SecurityApi::HeapObjectPtr<InputParameters>& parameters);
    // The system dialogs through the given factory (tests hand in scripted
    // ones).
    BrowserGui(SecurityApi::HeapObjectPtr<MessageService> messageService,
               const SecurityApi::HeapObjectPtr<InputParameters>& parameters,
               SecurityApi::HeapObjectPtr<GuiOperationFactory> operationFactory);
    ~BrowserGui() override;

    // AbstractPluginGui
    SecurityApi::HeapObjectPtr<HelperThreadInvoker> getHelperThreadInvoker() override;
    void setStandardButtonWidthText(const std::string& text) override;
    void showStatusMessage(const GuiString& status, char animation, int interval) override;
    int getHeight() override { return height_; }
    int getWidth() override { return width_; }
    SecurityApi::ByteArray getInputBytes() override;
    std::string getInputText() override;
    int getSelectedIndex() override { return selectedIndex_; }
    std::string getSelectedText() override;
    void setClipboardText(const std::string& text) override { clipboardText_ = text; }
    void copyToClipboard() override;
    std::string selectFileName(const std::string& path, const std::string& allFilesText,
                               const std::string& filterPattern, const std::string& filterText,
                               bool mustExist, const std::string& defaultExtension) override;
    std::string selectCertificate() override;
    void focusButton() override;
    void invokeAction(const GuiButtonCallbackPtr& callback) override;
    void enableButton() override;
    void disableButton() override;
    SecurityApi::HeapObjectPtr<Printer> createPrinter() override;
    void setLogger(SecurityApi::HeapObjectPtr<Logger> logger) override
    {
        logger_ = std::move(logger);
    }
    void setExceptionHandler(
        SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>> handler) override
    {
        exceptionHandler_ = std::move(handler);
    }
    void showPage(
        const GuiString& message, int messageIsError, const GuiString& status,
        const Optional<std::string>& statusFontName,
        const Optional<FontAttributes>& statusFontAttributes,
        const Optional<InputField>& inputField, const GuiString& inputText,
        const SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<GuiString>>& comboBoxEntries,
        const Optional<ButtonType>& firstButton, const GuiButtonCallbackPtr& firstButtonCallback,
        const Optional<ButtonType>& secondButton, const GuiButtonCallbackPtr& secondButtonCallback,
        const Optional<ButtonType>& thirdButton, const GuiButtonCallbackPtr& thirdButtonCallback,
        int monospaceMessage, int thirdButtonIsOk) override;

    // An event of the run that the native service does not handle itself,
    // with the message's "guiStatus" (null when it had none). The size is
    // taken from every event; only "buttonClick" does more. A failure, of a
    // step or of reading the event, goes to the exception handler when one
    // is set (the event then counts as handled) and on to the caller
    // otherwise.
    void handleEvent(const std::string& name, const Json::Value& eventData,
                     const Json::Value& guiStatus);

    // Runs a system dialog and returns when it has ended, with the
    // extension's buttons disabled meanwhile; raises its failure.
    void runModalOperation(const SecurityApi::HeapObjectPtr<ModalOperation>& operation);

    // "button" followed by the position: "button1", "button2", "button3".
    static std::string buttonName(int32_t position);

private:
    // The text of the input field as the last click reported it.
    struct EnteredText {
        bool set = false;
        SecurityApi::ByteArray bytes; // sensitive
    };

    void sendEvent(const std::string& name, Json::Value data);
    void applyGuiStatus(const Json::Value& guiStatus);
    void handleButtonClick(const Json::Value& eventData);
    void startPendingOperation();
    void runTask(SecurityApi::HeapObjectPtr<Task> task);
    void disableAllButtons();
    void enableCallbackButtons();
    void runPrintOperation(SecurityApi::HeapObjectPtr<PrintOperation> operation);
    void setEnteredText(const Json::Value& value);
    // A "setControls" event that sets one property of one button.
    void sendButtonProperty(int32_t position, std::string_view property, bool value);
    // Resolved through the run's message resolver; empty when unresolved.
    std::string resolveText(const Msg& message) const;

    SecurityApi::HeapObjectPtr<MessageService> messageService_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    GuiButtonCallbackPtr pendingAction_;
    SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>> exceptionHandler_;
    SecurityApi::HeapObjectPtr<Logger> logger_;
    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> monitor_;
    EnteredText enteredText_;
    GuiString selectedText_;
    int32_t selectedIndex_ = -1;
    SecurityApi::HeapObjectPtr<GuiOperationFactory> operationFactory_;
    std::array<GuiButtonCallbackPtr, 4> buttonCallbacks_; // by position; index 0 unused
    SecurityApi::HeapObjectPtr<ButtonOrder> buttonOrder_;
    int32_t okPosition_ = 1;
    int32_t cancelPosition_ = 2;
    int32_t thirdPosition_ = 3;
    SecurityApi::HeapObjectPtr<HelperThreadInvoker> helperThreadInvoker_;
    SecurityApi::HeapObjectPtr<ModalOperation> pendingOperation_;
    SecurityApi::HeapObjectPtr<ModalOperation> runningOperation_;
    SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::HeapObjectPtr<Task>>> taskRunner_;
    std::string clipboardText_;
};

} // namespace ZeroradaRudazazUdozar
