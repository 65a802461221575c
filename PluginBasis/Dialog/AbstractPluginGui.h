#pragma once

#include "Common/Media/Callback.h"
#include "Common/Objects/HeapArray.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "Dialog/ButtonType.h"
#include "Dialog/FontAttributes.h"
#include "Dialog/GuiButtonCallbackPtr.h"
#include "Dialog/GuiParameters.h"
#include "Dialog/GuiString.h"
#include "Dialog/InputField.h"
#include "Dialog/MsgResolver.h"
#include "Dialog/Optional.h"

#include <string>

namespace ZeroradaRudazazUdozar {

class HelperThreadInvoker;
class Printer;

// The one dialog through which every mode talks to the user. A mode never
// draws: it hands the dialog a complete page (texts, an optional input
// field or combo box, up to three buttons each with the step a click runs)
// and reads back what the user entered. The native host describes the page
// to the browser extension, the plug-in deliverables draw it themselves.
//
// The base builds the run's message resolver from the plug-in parameters,
// so every page of every implementation resolves its texts the same way.
// All operations are called from the one thread that runs the mode's steps.
class AbstractPluginGui : public SecurityApi::HeapObject {
public:
    // Reads the three button labels and "Messages" (all Base64) and
    // "Language" (default "EN"). A "Messages" parameter that cannot be read
    // leaves the resolver without custom texts and keeps the reason for the
    // start of the run to report; construction never fails on content.
    explicit AbstractPluginGui(const SecurityApi::HeapObjectPtr<InputParameters>& parameters);
    ~AbstractPluginGui() override;

    virtual SecurityApi::HeapObjectPtr<HelperThreadInvoker> getHelperThreadInvoker() = 0;
    // The rendered width of this text is the width of every button.
    virtual void setStandardButtonWidthText(const std::string& text) = 0;
    // Replaces only the status line of the current page and appends the
    // character to it again and again at the interval (milliseconds).
    virtual void showStatusMessage(const GuiString& status, char animation, int interval) = 0;
    // The size of the dialog area in pixels as last reported; 0 or less
    // while none has been reported.
    virtual int getHeight() = 0;
    virtual int getWidth() = 0;
    // The input field's current text as a sensitive array: it may be a PIN.
    virtual SecurityApi::ByteArray getInputBytes() = 0;
    // The input field's current text; empty when the page has none.
    virtual std::string getInputText() = 0;
    // The chosen combo-box entry; negative when none is chosen.
    virtual int getSelectedIndex() = 0;
    // Its text; empty when none is chosen.
    virtual std::string getSelectedText() = 0;
    // Keeps the text; copyToClipboard puts the kept text on the clipboard.
    virtual void setClipboardText(const std::string& text) = 0;
    virtual void copyToClipboard() = 0;
    // Runs the file choice and waits for it; empty when the user cancels.
    virtual std::string selectFileName(const std::string& path, const std::string& allFilesText,
                                       const std::string& filterPattern,
                                       const std::string& filterText, bool mustExist,
                                       const std::string& defaultExtension) = 0;
    // The SHA-1 thumbprint of the chosen certificate as 40 hexadecimal
    // characters; UserBreakException when the user chooses none.
    virtual std::string selectCertificate() = 0;
    // The keyboard focus goes to the page's second button.
    virtual void focusButton() = 0;
    // Keeps a clone of the step as the pending action and runs it as the
    // next step; an empty holder clears the pending action and runs nothing.
    virtual void invokeAction(const GuiButtonCallbackPtr& callback) = 0;
    // Enable or disable the page's first button.
    virtual void enableButton() = 0;
    virtual void disableButton() = 0;
    virtual SecurityApi::HeapObjectPtr<Printer> createPrinter() = 0;
    // The dialog traces through this logger from now on.
    virtual void setLogger(SecurityApi::HeapObjectPtr<Logger> logger) = 0;
    // Run inside the dialog's catch block when a step or an event handler
    // throws, so that it can rethrow and examine the pending exception.
    // Without one the exception passes to the dialog's caller.
    virtual void setExceptionHandler(
        SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>> handler) = 0;
    // Replaces the whole page. A button is shown only when its kind is set;
    // the dialog keeps clones of the steps. The first button takes the OK1
    // place of the run's button order, the second CANCEL, the third OK2 when
    // `thirdButtonIsOk` is 1 and INFO otherwise: the flag is the page's
    // button layout, not a fact about the third button's kind.
    // `monospaceMessage` is the message's font kind: 0 the dialog's font, 1
    // the fixed-pitch one.
    virtual void showPage(
        const GuiString& message, int messageIsError, const GuiString& status,
        const Optional<std::string>& statusFontName,
        const Optional<FontAttributes>& statusFontAttributes,
        const Optional<InputField>& inputField, const GuiString& inputText,
        const SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<GuiString>>& comboBoxEntries,
        const Optional<ButtonType>& firstButton, const GuiButtonCallbackPtr& firstButtonCallback,
        const Optional<ButtonType>& secondButton, const GuiButtonCallbackPtr& secondButtonCallback,
        const Optional<ButtonType>& thirdButton, const GuiButtonCallbackPtr& thirdButtonCallback,
        int monospaceMessage, int thirdButtonIsOk) = 0;

    const SecurityApi::HeapObjectPtr<MsgResolver>& getMsgResolver() const noexcept
    {
        return msgResolver_;
    }
    // The look parameters from "PluginGui"; an unreadable value leaves its
    // error text there for the start of the run to report.
    const SecurityApi::HeapObjectPtr<GuiParameters>& getGuiParameters() const noexcept
    {
        return guiParameters_;
    }

    // Set by the plug-in core when a run starts. The implementation runs
    // the first after it caught an error in its own code, the second instead
    // of a mouse press while its window is not completely visible.
    GuiButtonCallbackPtr internalErrorCallback;
    GuiButtonCallbackPtr hiddenPressCallback;

private:
    SecurityApi::HeapObjectPtr<MsgResolver> msgResolver_;
    SecurityApi::HeapObjectPtr<GuiParameters> guiParameters_;
};

} // namespace ZeroradaRudazazUdozar
