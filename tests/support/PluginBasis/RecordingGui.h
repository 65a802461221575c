#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/AbstractPluginGui.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ZsTest {

// One page as a mode handed it to the dialog, with clones of its steps.
struct RecordedPage {
    struct Button {
        ZeroradaRudazazUdozar::Optional<ZeroradaRudazazUdozar::ButtonType> type;
        ZeroradaRudazazUdozar::GuiButtonCallbackPtr step;
    };

    ZeroradaRudazazUdozar::GuiString message;
    int messageIsError = 0;
    ZeroradaRudazazUdozar::GuiString status;
    ZeroradaRudazazUdozar::Optional<std::string> statusFontName;
    ZeroradaRudazazUdozar::Optional<ZeroradaRudazazUdozar::FontAttributes> statusFontAttributes;
    ZeroradaRudazazUdozar::Optional<ZeroradaRudazazUdozar::InputField> inputField;
    ZeroradaRudazazUdozar::GuiString inputText;
    bool hasComboBox = false;
    std::vector<ZeroradaRudazazUdozar::GuiString> comboBoxEntries;
    std::array<Button, 3> buttons; // first, second (middle), third
    int monospaceMessage = 0;
    int thirdButtonIsOk = 0;

    // The resolved texts; empty when unset.
    std::string messageText() const;
    std::string statusText() const;
    // The message ids; -1 when unset.
    int32_t messageId() const;
    int32_t statusId() const;
    // The kinds of the shown buttons, first to third.
    std::vector<ZeroradaRudazazUdozar::ButtonType> buttonTypes() const;
};

// What a mode handed to the file dialog.
struct FileRequest {
    std::string path;
    std::string allFilesText;
    std::string filterPattern;
    std::string filterText;
    bool mustExist = false;
    std::string defaultExtension;
};

// A dialog for tests that behaves like the native host's: every step runs
// at once on the calling thread, nested in the call that hands it over, and
// a step that throws goes to the registered exception handler (or on to the
// caller when there is none). It records every page, status animation and
// clipboard use, and lets the test act as the user: press a button, type
// into the input field, choose a combo-box entry, report a size.
class RecordingGui : public ZeroradaRudazazUdozar::AbstractPluginGui {
public:
    static SecurityApi::HeapObjectPtr<RecordingGui>
    create(const SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::InputParameters>& parameters);

    // The size the dialog reports; 0 x 0 (not yet known) at first.
    void setSize(int width, int height);

    // Runs the step of the current page's button of that kind. False, and
    // nothing runs, when the page shows no such button.
    bool press(ZeroradaRudazazUdozar::ButtonType type);
    // Runs the step of button 0 (first), 1 (second) or 2 (third).
    bool pressButton(int index);
    bool hasButton(ZeroradaRudazazUdozar::ButtonType type) const;
    // What the user typed into the input field. As in the native host the
    // text stays until the next entry, also while later pages show.
    void typeText(std::string text);
    // The combo-box entry the user chose (-1: none).
    void selectEntry(int index);
    // The answers of the two system choices: a file path (empty: cancelled)
    // and a certificate thumbprint (unset: the user chose none).
    void answerFileName(std::string path);
    void answerCertificate(ZeroradaRudazazUdozar::Optional<std::string> thumbprint);
    // Where createPrinter takes its printers from; without one the dialog
    // cannot print (NotSupportedException).
    void setPrinterMaker(
        std::function<SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Printer>()> maker)
    {
        printerMaker_ = std::move(maker);
    }

    const std::vector<RecordedPage>& pages() const { return pages_; }
    const std::vector<FileRequest>& fileRequests() const { return fileRequests_; }
    // The page shown last; the test must have seen one.
    const RecordedPage& lastPage() const;
    // The ids of all page messages, in order (-1 for pages without one).
    std::vector<int32_t> messageIds() const;
    const std::vector<ZeroradaRudazazUdozar::GuiString>& statusAnimations() const
    {
        return statusAnimations_;
    }
    const std::vector<std::string>& buttonWidthTexts() const { return buttonWidthTexts_; }
    const std::string& clipboardText() const { return clipboardText_; }
    // Every text put on the clipboard.
    const std::vector<std::string>& copiedTexts() const { return copiedTexts_; }
    int invokedActions() const { return invokedActions_; }
    int enabledButtons() const { return enabledButtons_; }
    int disabledButtons() const { return disabledButtons_; }
    int focusedButtons() const { return focusedButtons_; }
    bool hasExceptionHandler() const { return static_cast<bool>(exceptionHandler_); }
    const SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Logger>& logger() const
    {
        return logger_;
    }

    // AbstractPluginGui
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::HelperThreadInvoker>
    getHelperThreadInvoker() override;
    void setStandardButtonWidthText(const std::string& text) override;
    void showStatusMessage(const ZeroradaRudazazUdozar::GuiString& status, char animation,
                           int interval) override;
    int getHeight() override { return height_; }
    int getWidth() override { return width_; }
    SecurityApi::ByteArray getInputBytes() override;
    std::string getInputText() override;
    int getSelectedIndex() override { return selectedIndex_; }
    std::string getSelectedText() override;
    void setClipboardText(const std::string& text) override { clipboardText_ = text; }
    void copyToClipboard() override { copiedTexts_.push_back(clipboardText_); }
    std::string selectFileName(const std::string& path, const std::string& allFilesText,
                               const std::string& filterPattern, const std::string& filterText,
                               bool mustExist, const std::string& defaultExtension) override;
    std::string selectCertificate() override;
    void focusButton() override { ++focusedButtons_; }
    void invokeAction(const ZeroradaRudazazUdozar::GuiButtonCallbackPtr& callback) override;
    void enableButton() override { ++enabledButtons_; }
    void disableButton() override { ++disabledButtons_; }
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Printer> createPrinter() override;
    void setLogger(SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Logger> logger) override
    {
        logger_ = std::move(logger);
    }
    void setExceptionHandler(
        SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>> handler) override
    {
        exceptionHandler_ = std::move(handler);
    }
    void showPage(
        const ZeroradaRudazazUdozar::GuiString& message, int messageIsError,
        const ZeroradaRudazazUdozar::GuiString& status,
        const ZeroradaRudazazUdozar::Optional<std::string>& statusFontName,
        const ZeroradaRudazazUdozar::Optional<ZeroradaRudazazUdozar::FontAttributes>&
            statusFontAttributes,
        const ZeroradaRudazazUdozar::Optional<ZeroradaRudazazUdozar::InputField>& inputField,
        const ZeroradaRudazazUdozar::GuiString& inputText,
        const SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<ZeroradaRudazazUdozar::GuiString>>&
            comboBoxEntries,
        const ZeroradaRudazazUdozar::Optional<ZeroradaRudazazUdozar::ButtonType>& firstButton,
        const ZeroradaRudazazUdozar::GuiButtonCallbackPtr& firstButtonCallback,
        const ZeroradaRudazazUdozar::Optional<ZeroradaRudazazUdozar::ButtonType>& secondButton,
        const ZeroradaRudazazUdozar::GuiButtonCallbackPtr& secondButtonCallback,
        const ZeroradaRudazazUdozar::Optional<ZeroradaRudazazUdozar::ButtonType>& thirdButton,
        const ZeroradaRudazazUdozar::GuiButtonCallbackPtr& thirdButtonCallback,
        int monospaceMessage, int thirdButtonIsOk) override;

private:
    explicit RecordingGui(
        const SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::InputParameters>& parameters);

    // Runs a copy of the step, so the step may replace the page or the
    // pending action that holds it.
    void runStep(const ZeroradaRudazazUdozar::GuiButtonCallbackPtr& step);

    int width_ = 0;
    int height_ = 0;
    std::vector<RecordedPage> pages_;
    std::vector<FileRequest> fileRequests_;
    std::vector<ZeroradaRudazazUdozar::GuiString> statusAnimations_;
    std::vector<std::string> buttonWidthTexts_;
    std::string clipboardText_;
    std::vector<std::string> copiedTexts_;
    std::string typedText_;
    int selectedIndex_ = -1;
    std::string fileNameAnswer_;
    ZeroradaRudazazUdozar::Optional<std::string> certificateAnswer_;
    ZeroradaRudazazUdozar::GuiButtonCallbackPtr pendingAction_;
    int invokedActions_ = 0;
    int enabledButtons_ = 0;
    int disabledButtons_ = 0;
    int focusedButtons_ = 0;
    SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>> exceptionHandler_;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Logger> logger_;
    std::function<SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Printer>()> printerMaker_;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::HelperThreadInvoker> helperThreadInvoker_;
};

} // namespace ZsTest
