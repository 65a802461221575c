// The page operations of the plug-in main: every page a mode shows reaches
// the dialog through showPageRecord, which resolves and traces its texts and
// adds the automatic middle button; the error pages offer Retry and the copy
// of the trace.
#include "Core/PluginMain.h"

#include "Core/ParameterNames.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"

#include <utility>

using SecurityApi::HeapObjectPtr;

namespace ZeroradaRudazazUdozar {

// Back is preferred to Cancel, and a step that already sits on the first or third button is not
// offered a second time. For example, if the back target is also the first step, the choice moves
// on to Cancel; if Cancel is switched off or is the third step, the middle stays empty.
void PluginMain::chooseMiddleButton(const GuiButtonCallbackPtr& firstStep,
                                    const GuiButtonCallbackPtr& thirdStep,
                                    Optional<ButtonType>& type, GuiButtonCallbackPtr& step) const
{
    if (backTargetSet_ && !firstStep.equals(backTarget_) && !thirdStep.equals(backTarget_)) {
        type = ButtonType::Back;
        step = backTarget_;
    } else if (!noCancelButton_ && !firstStep.equals(cancelStep_) &&
               !thirdStep.equals(cancelStep_)) {
        type = ButtonType::Cancel;
        step = cancelStep_;
    } else {
        // Both outputs are cleared, so a type or step the caller passed in cannot survive when
        // neither button fits.
        type.reset();
        step.reset();
    }
}

// Leaves lastMessage_ and lastStatus_ alone. The callers call remember themselves, because what
// they show and what they want to keep can differ, as with the label of a combo box page.
void PluginMain::showPageRecord(const Optional<Msg>& message, const Optional<Msg>& status,
                                const Optional<InputField>& inputField,
                                const GuiString& initialText,
                                const HeapObjectPtr<SecurityApi::HeapArray<GuiString>>& comboBox,
                                const Optional<ButtonType>& firstType,
                                const GuiButtonCallbackPtr& firstStep, MiddleButton middle,
                                const Optional<ButtonType>& middleType,
                                const GuiButtonCallbackPtr& middleStep,
                                const Optional<ButtonType>& thirdType,
                                const GuiButtonCallbackPtr& thirdStep, int monospace, int layout)
{
    const GuiString messageText = resolveMsg(message);
    // A page with an input field shows no status.
    const GuiString statusText = inputField ? GuiString() : resolveMsg(status);
    const int messageIsError = message && message->isError() ? 1 : 0;

    Optional<ButtonType> secondType;
    GuiButtonCallbackPtr secondStep;
    // For MiddleButton::None neither branch runs and the type and step stay empty, so the page
    // gets no Back or Cancel. The given middle type and step are ignored unless the caller passes
    // MiddleButton::Given.
    if (middle == MiddleButton::Automatic) {
        chooseMiddleButton(firstStep, thirdStep, secondType, secondStep);
    } else if (middle == MiddleButton::Given) {
        secondType = middleType;
        secondStep = middleStep;
    }

    if (message) {
        logDebug("display message: " + messageText.toLogString());
    }
    // On a combo box page the status still goes to the dialog, where it serves as the label, but
    // it is not traced as a status.
    if (status && !inputField && !comboBox) {
        logDebug("display status : " + statusText.toLogString());
    }

    // The status font comes from the look parameters of the dialog; pages
    // with an input field or a combo box use the default one.
    Optional<std::string> statusFontName;
    Optional<FontAttributes> statusFontAttributes;
    const HeapObjectPtr<GuiParameters>& look = gui_->getGuiParameters();
    if (look && !inputField && !comboBox) {
        statusFontAttributes = look->getFontAttributes(status);
        statusFontName = look->getFontName(status);
    }

    // The initial text is passed on only together with an input field; without one it is replaced
    // by an empty text.
    gui_->showPage(messageText, messageIsError, statusText, statusFontName, statusFontAttributes,
                   inputField, inputField ? initialText : GuiString(), comboBox, firstType,
                   firstStep, secondType, secondStep, thirdType, thirdStep, monospace, layout);
}

// Keeps the unresolved messages, not the texts made from them, so updateStatus can send the
// message through showPageRecord again.
void PluginMain::remember(const Optional<Msg>& message, const Optional<Msg>& status)
{
    lastMessage_ = message;
    lastStatus_ = status;
}

// The general page with an automatic middle button. If there is an input field, the status is not
// shown, yet it is remembered as given.
void PluginMain::displayPage(const Optional<Msg>& message, const Optional<Msg>& status,
                             const Optional<InputField>& inputField, const GuiString& initialText,
                             const Optional<ButtonType>& firstType,
                             const GuiButtonCallbackPtr& firstStep,
                             const Optional<ButtonType>& thirdType,
                             const GuiButtonCallbackPtr& thirdStep, int monospace)
{
    showPageRecord(message, status, inputField, initialText, nullptr, firstType, firstStep,
                   MiddleButton::Automatic, std::nullopt, GuiButtonCallbackPtr(), thirdType,
                   thirdStep, monospace, 0);
    remember(message, status);
}

// The field starts empty. The page has no status, so a status remembered from an earlier page is
// dropped here.
void PluginMain::showInputPage(const Optional<Msg>& message, const InputField& inputField,
                               const Optional<ButtonType>& firstType,
                               const GuiButtonCallbackPtr& firstStep,
                               const Optional<ButtonType>& thirdType,
                               const GuiButtonCallbackPtr& thirdStep)
{
    displayPage(message, std::nullopt, inputField, GuiString(), firstType, firstStep, thirdType,
                thirdStep, 0);
}

SecurityApi::ByteArray PluginMain::getEditBoxBytes()
{
    return gui_->getInputBytes();
}

std::string PluginMain::getEditBoxText()
{
    return gui_->getInputText();
}

std::string PluginMain::chooseFile(const std::string& startPath, const std::string& allFilesText,
                                   const std::string& filter, const std::string& filterLabel,
                                   bool mustExist, const std::string& defaultExtension)
{
    return gui_->selectFileName(startPath, allFilesText, filter, filterLabel, mustExist,
                                defaultExtension);
}

// A page without any button: MiddleButton::None also keeps the automatic Back and Cancel away.
void PluginMain::display(const Optional<Msg>& message, const Optional<Msg>& status)
{
    const GuiButtonCallbackPtr none;
    showPageRecord(message, status, std::nullopt, GuiString(), nullptr, std::nullopt, none,
                   MiddleButton::None, std::nullopt, none, std::nullopt, none, 0, 0);
    remember(message, status);
}

// Takes status first and message second, the reverse of display. Both have the same type, so
// swapped arguments would compile unnoticed.
void PluginMain::displayStatus(const Optional<Msg>& status, const Optional<Msg>& message)
{
    display(message, status);
}

// Shows the last message again with a new status. It goes through display, so the new page has no
// buttons even if the page before it had some. If the last page had no message, only the status
// appears.
void PluginMain::updateStatus(const Optional<Msg>& status)
{
    // A copy, because display takes references and ends by assigning lastMessage_; the argument
    // must not be the very field that is being assigned.
    const Optional<Msg> message = lastMessage_;
    display(message, status);
}

// The first button is the only one; Back and Cancel are not added, so the step given here is the
// only one the page offers.
void PluginMain::displayWithButton(const Optional<Msg>& message, const Optional<Msg>& status,
                                   const Optional<ButtonType>& firstType,
                                   const GuiButtonCallbackPtr& firstStep)
{
    const GuiButtonCallbackPtr none;
    showPageRecord(message, status, std::nullopt, GuiString(), nullptr, firstType, firstStep,
                   MiddleButton::None, std::nullopt, none, std::nullopt, none, 0, 0);
    remember(message, status);
}

// The two buttons are the first and the middle one, and the third place stays empty. As the middle
// button is given, chooseMiddleButton is not asked, and a caller that wants Back or Cancel must
// pass it.
void PluginMain::displayWithTwoButtons(const Optional<Msg>& message, const Optional<Msg>& status,
                                       const Optional<ButtonType>& firstType,
                                       const GuiButtonCallbackPtr& firstStep,
                                       const Optional<ButtonType>& middleType,
                                       const GuiButtonCallbackPtr& middleStep, int monospace)
{
    const GuiButtonCallbackPtr none;
    showPageRecord(message, status, std::nullopt, GuiString(), nullptr, firstType, firstStep,
                   MiddleButton::Given, middleType, middleStep, std::nullopt, none, monospace, 0);
    remember(message, status);
    // Comes after the page has been handed to the dialog, so that the request concerns the new
    // page and not the one before it.
    gui_->focusButton();
}

// The third button's pair comes before the middle one here, while showPageRecord wants the middle
// pair first. The types are the same, so the compiler does not notice a mix-up.
void PluginMain::displayWithThreeButtons(const Optional<Msg>& message, const Optional<Msg>& status,
                                         const Optional<ButtonType>& firstType,
                                         const GuiButtonCallbackPtr& firstStep,
                                         const Optional<ButtonType>& thirdType,
                                         const GuiButtonCallbackPtr& thirdStep,
                                         const Optional<ButtonType>& middleType,
                                         const GuiButtonCallbackPtr& middleStep, int monospace)
{
    showPageRecord(message, status, std::nullopt, GuiString(), nullptr, firstType, firstStep,
                   MiddleButton::Given, middleType, middleStep, thirdType, thirdStep, monospace, 0);
    remember(message, status);
}

// Differs from displayPage without an input field only in the layout value 1; the other pages here
// pass 0.
void PluginMain::displayWithTwoButtonsMarked(const Optional<Msg>& message,
                                             const Optional<Msg>& status,
                                             const Optional<ButtonType>& firstType,
                                             const GuiButtonCallbackPtr& firstStep,
                                             const Optional<ButtonType>& thirdType,
                                             const GuiButtonCallbackPtr& thirdStep, int monospace)
{
    showPageRecord(message, status, std::nullopt, GuiString(), nullptr, firstType, firstStep,
                   MiddleButton::Automatic, std::nullopt, GuiButtonCallbackPtr(), thirdType,
                   thirdStep, monospace, 1);
    remember(message, status);
}

// The label travels in the status place of the page. It is remembered as no status, so that
// lastStatus_ does not hold a label as if it were one.
void PluginMain::displayComboBoxPage(
    const Optional<Msg>& message, const Optional<Msg>& label,
    const HeapObjectPtr<SecurityApi::HeapArray<GuiString>>& entries,
    const Optional<ButtonType>& firstType, const GuiButtonCallbackPtr& firstStep,
    const Optional<ButtonType>& thirdType, const GuiButtonCallbackPtr& thirdStep, int monospace)
{
    showPageRecord(message, label, std::nullopt, GuiString(), entries, firstType, firstStep,
                   MiddleButton::Automatic, std::nullopt, GuiButtonCallbackPtr(), thirdType,
                   thirdStep, monospace, 0);
    remember(message, std::nullopt);
}

// cleanup runs before the page is shown, so it is done by the time Retry can be pressed. The step
// behind Retry is the caller's, and the automatic middle button adds Back or Cancel where they
// apply.
void PluginMain::showErrorPage(const Optional<Msg>& message, const GuiButtonCallbackPtr& retryStep)
{
    cleanup();
    showPageRecord(message, std::nullopt, std::nullopt, GuiString(), nullptr, ButtonType::Retry,
                   retryStep, MiddleButton::Automatic, std::nullopt, GuiButtonCallbackPtr(),
                   std::nullopt, GuiButtonCallbackPtr(), 0, 0);
    remember(message, std::nullopt);
}

// The same order as in showErrorPage, with a third button added: Details leads to
// showErrorProtocol, whose page leads on to copyErrorProtocol.
void PluginMain::showErrorPageWithCopy(const Optional<Msg>& message,
                                       const GuiButtonCallbackPtr& retryStep)
{
    cleanup();
    showPageRecord(message, std::nullopt, std::nullopt, GuiString(), nullptr, ButtonType::Retry,
                   retryStep, MiddleButton::Automatic, std::nullopt, GuiButtonCallbackPtr(),
                   ButtonType::Details, makeStep(&PluginMain::showErrorProtocol), 0, 0);
    remember(message, std::nullopt);
}

// Hands the trace to the dialog as clipboard text and then offers Copy. Retry runs the member
// retryStep_ here, not the step that was given to the error page before.
void PluginMain::showErrorProtocol()
{
    const HeapObjectPtr<Logger> logger = getLogger();
    // The trace is read before displayPage logs its own message, so that line is not part of the
    // text. Without a logger the text is empty.
    gui_->setClipboardText(logger ? logger->getTraceText() : std::string());
    displayPage(Msg::forId(MsgId::ErrorProtocolGenerated), std::nullopt, std::nullopt, GuiString(),
                ButtonType::Retry, retryStep_, ButtonType::Copy,
                makeStep(&PluginMain::copyErrorProtocol), 0);
}

// Relies on showErrorProtocol having set the clipboard text, which holds when it is reached
// through that page's Copy button. The new page offers the same step again, so copying can be
// repeated.
void PluginMain::copyErrorProtocol()
{
    gui_->copyToClipboard();
    // The message names the Retry button by its resolved label; if that has no text, an empty
    // string is put in.
    const std::string retryText =
        resolveMsg(Msg::forId(MsgId::ButtonTextRetry)).getText().value_or("");
    displayPage(
        Msg::forId(MsgId::ErrorProtocolCopiedToClipboard, MsgParams().buttonTextRetry(retryText)),
        std::nullopt, std::nullopt, GuiString(), ButtonType::Retry, retryStep_, ButtonType::Copy,
        makeStep(&PluginMain::copyErrorProtocol), 0);
}

// Goes through showErrorPageWithCopy, so cleanup runs here as well and the trace can be reached
// through Details.
void PluginMain::showUnclassifiedError()
{
    showErrorPageWithCopy(Msg::forId(MsgId::ErrorUnclassifiedException), cloneRetryCallback());
}

// Unlike the error pages above, this one does not call cleanup before it offers Retry.
void PluginMain::showNotCompletelyVisible()
{
    displayPage(Msg::forId(MsgId::ErrorPluginNotCompletelyVisible), std::nullopt, std::nullopt,
                GuiString(), ButtonType::Retry, retryStep_, std::nullopt, GuiButtonCallbackPtr(),
                0);
}

// Bypasses showPageRecord and remember: the text is not traced here, and a later updateStatus
// brings back the message of the last real page, not this one.
void PluginMain::showStatusAnimation(const Optional<Msg>& message, char animation, int interval)
{
    gui_->showStatusMessage(resolveMsg(message), animation, interval);
}

// The parameter holds the label in Base64, so "VXNlcg==" gives "User". An empty parameter selects
// the label of the message catalogue.
GuiString PluginMain::getUserIdLabel()
{
    const std::string label = inputParameters_->get(ParamName::UserIDText);
    if (!label.empty()) {
        return GuiString(base64Decode(label));
    }
    return resolveMsg(Msg::forId(MsgId::UserId));
}

} // namespace ZeroradaRudazazUdozar
