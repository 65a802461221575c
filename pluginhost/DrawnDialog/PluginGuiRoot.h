#pragma once

#include "Common/Media/Callback.h"
#include "Common/Media/Logger.h"
#include "Common/Objects/HeapArray.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"
#include "Dialog/ButtonOrder.h"
#include "Dialog/ButtonType.h"
#include "Dialog/FontAttributes.h"
#include "Dialog/GuiButtonCallbackPtr.h"
#include "Dialog/GuiString.h"
#include "Dialog/InputField.h"
#include "Dialog/Optional.h"
#include "GuiBox.h"
#include "GuiButton.h"
#include "GuiComboBox.h"
#include "GuiInputField.h"
#include "GuiLabel.h"
#include "GuiScrollableText.h"
#include "GuiTextDrawer.h"
#include "Timer.h"
#include "platform/PrintDevice.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The root of the drawn dialog: one message text, a label, an input field,
// three buttons and a combo box that every page reuses, showing, filling
// and laying out what the page asks for. Button clicks become the action
// the dialog hands to its worker; Escape presses the page's second button;
// the status line can be animated. Runs under the dialog's lock.
class PluginGuiRoot : public GuiBox, public SecurityApi::Logger::Invoker {
public:
    using InvalidateCallback =
        SecurityApi::HeapObjectPtr<SecurityApi::Callback<Platform::DeviceRect>>;
    using Entries = SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<GuiString>>;

    // One page as the dialog's showPage describes it.
    struct Page {
        GuiString message;
        bool isError = false;
        GuiString statusMessage;
        Optional<std::string> statusFontName;
        Optional<FontAttributes> statusFontAttributes;
        Optional<InputField> inputField;
        GuiString inputText;
        Entries comboEntries;
        Optional<ButtonType> buttonTypes[3];
        GuiButtonCallbackPtr buttonActions[3];
        int32_t messageFontKind = 0;
        // 1: the third button takes the second OK place.
        int32_t buttonArrangement = 0;
    };

    PluginGuiRoot(SecurityApi::HeapObjectPtr<GuiCoreData> coreData,
                  SecurityApi::HeapObjectPtr<ButtonOrder> buttonOrder, bool adjustControls,
                  InvalidateCallback invalidateCallback);
    ~PluginGuiRoot() override;

    // The status animation ticks on the window thread; with the dialog's
    // lock given it changes the label only while holding it.
    void setGuiLock(SecurityApi::HeapObjectPtr<SecurityApi::Mutex> guiLock);

    void buildPage(const Page& page);
    void layout();
    // The text shows one interval later, with the character appended at
    // every tick until it fills the label, then again from the bare text.
    virtual void showStatusMessage(const GuiString& message, char character, int32_t interval);
    void setStandardButtonWidthText(const std::string& text);
    // Also of a hidden field: a mode reads a PIN after the page that took it.
    std::string getInputText() const;
    // The combo box's selected index.
    int32_t getSelectedIndex() const;
    // Null for numbers other than 1 to 3.
    SecurityApi::HeapObjectPtr<GuiButton> getButton(int32_t number) const;
    void enableButtonNumber(int32_t number);
    void disableButtonNumber(int32_t number);
    void focusButtonNumber(int32_t number);
    void markDefaultButton();
    void setInitialFocus();
    void button1Clicked();
    void button2Clicked();
    void button3Clicked();
    // The action of the last click, once.
    GuiButtonCallbackPtr takeClickedAction();
    void resetPage();

    int32_t getMarkedButton() const noexcept { return markedButton_; }
    int32_t getSecondButton() const noexcept { return secondButton_; }
    int32_t getThirdButton() const noexcept { return thirdButton_; }
    const std::string& getLabelText() const noexcept { return labelText_; }
    GuiScrollableText& getMessageText() noexcept { return *messageText_; }
    GuiLabel& getLabel() noexcept { return *label_; }
    GuiInputField& getInputField() noexcept { return *inputField_; }
    GuiComboBox& getComboBox() noexcept { return *comboBox_; }

    void invalidate(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setFocused(bool focused) override;
    bool handleKey(const GuiKeyEvent& event) override;

private:
    void buttonClicked(int32_t number);
    void statusTick();
    // The element at the end of the focus path.
    SecurityApi::HeapObjectPtr<GuiElement> focusedLeaf();

    SecurityApi::HeapObjectPtr<ButtonOrder> buttonOrder_;
    bool adjustControls_;
    InvalidateCallback invalidateCallback_;
    SecurityApi::HeapObjectPtr<GuiTextDrawer> textDrawer_;
    int32_t spacing_ = 0;
    int32_t minRowHeight_ = 0;
    SecurityApi::HeapObjectPtr<GuiScrollableText> messageText_;
    SecurityApi::HeapObjectPtr<GuiLabel> label_;
    SecurityApi::HeapObjectPtr<GuiInputField> inputField_;
    SecurityApi::HeapObjectPtr<GuiButton> buttons_[3];
    SecurityApi::HeapObjectPtr<GuiComboBox> comboBox_;
    GuiButtonCallbackPtr buttonActions_[3];
    GuiButtonCallbackPtr clickedAction_;
    std::string labelText_;
    int32_t markedButton_ = 1;
    int32_t secondButton_ = 2;
    int32_t thirdButton_ = 3;
    SecurityApi::HeapObjectPtr<Timer> statusTimer_;
    std::string statusText_;
    std::string statusBaseText_;
    char statusCharacter_ = 0;
    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> guiLock_;
};

} // namespace ZeroradaRudazazUdozar
