/*
 * Stands in for a plugin dialog without a window: showPage appends what would be displayed to
 * pages_, and a test plays the user by setting answers and pressing buttons. A press runs the
 * callback stored with the last page, synchronously on the caller's thread, and that callback may
 * show further pages before the press returns. Input queries are answered from the values the test
 * set beforehand. Button steps and invoked actions both go through runStep, which passes
 * exceptions to the handler if there is one.
 */
#include "support/RecordingGui.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Dialog/Printer.h"
#include "SecurityBox/HelperThreadInvoker.h"
#include "platform/WindowSystem.h"

#include <stdexcept>
#include <utility>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;

namespace ZsTest {

std::string RecordedPage::messageText() const
{
    return message.getText().value_or(std::string());
}

std::string RecordedPage::statusText() const
{
    return status.getText().value_or(std::string());
}

int32_t RecordedPage::messageId() const
{
    // -1 stands for a message without an id, so a caller needs no check for an unset value.
    return message.getMessageId().value_or(-1);
}

int32_t RecordedPage::statusId() const
{
    return status.getMessageId().value_or(-1);
}

std::vector<ButtonType> RecordedPage::buttonTypes() const
{
    std::vector<ButtonType> types;
    for (const Button& button : buttons) {
        // Unset buttons are skipped, so an index in the result is not a button position: with only
        // the second and third button set, the second one comes first.
        if (button.type) {
            types.push_back(*button.type);
        }
    }
    return types;
}

RecordingGui::RecordingGui(const HeapObjectPtr<InputParameters>& parameters)
    : AbstractPluginGui(parameters)
{
}

HeapObjectPtr<RecordingGui> RecordingGui::create(const HeapObjectPtr<InputParameters>& parameters)
{
    return HeapObjectPtr<RecordingGui>(new RecordingGui(parameters));
}

void RecordingGui::setSize(int width, int height)
{
    width_ = width;
    height_ = height;
}

bool RecordingGui::press(ButtonType type)
{
    if (pages_.empty()) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        // An unset type never equals a given one, so empty positions are passed over. If two
        // buttons share a type, the one further left is pressed.
        if (pages_.back().buttons[i].type == type) {
            return pressButton(i);
        }
    }
    return false;
}

bool RecordingGui::pressButton(int index)
{
    // A position without a type counts as having no button. False means that no step ran; true
    // says only that the step was run, even if its exception went to the handler.
    if (pages_.empty() || index < 0 || index > 2 || !pages_.back().buttons[index].type) {
        return false;
    }
    runStep(pages_.back().buttons[index].step);
    return true;
}

bool RecordingGui::hasButton(ButtonType type) const
{
    if (pages_.empty()) {
        return false;
    }
    for (const RecordedPage::Button& button : pages_.back().buttons) {
        if (button.type == type) {
            return true;
        }
    }
    return false;
}

void RecordingGui::typeText(std::string text)
{
    typedText_ = std::move(text);
}

void RecordingGui::selectEntry(int index)
{
    // The index is not checked here but in getSelectedText. showPage resets it, so the choice has
    // to be made after the page with the list was shown.
    selectedIndex_ = index;
}

void RecordingGui::answerFileName(std::string path)
{
    // The answer stays in place for later requests until another one is set.
    fileNameAnswer_ = std::move(path);
}

void RecordingGui::answerCertificate(Optional<std::string> thumbprint)
{
    // An unset thumbprint plays the user who cancels: selectCertificate then throws
    // UserBreakException.
    certificateAnswer_ = std::move(thumbprint);
}

const RecordedPage& RecordingGui::lastPage() const
{
    if (pages_.empty()) {
        throw std::logic_error("no page was shown");
    }
    return pages_.back();
}

std::vector<int32_t> RecordingGui::messageIds() const
{
    std::vector<int32_t> ids;
    for (const RecordedPage& page : pages_) {
        // Pages without a message id contribute -1, which keeps the positions in line with the
        // recorded pages.
        ids.push_back(page.messageId());
    }
    return ids;
}

HeapObjectPtr<HelperThreadInvoker> RecordingGui::getHelperThreadInvoker()
{
    // Created on first use and then kept, so the first call decides the thread and must come from
    // the one that runs the steps.
    if (!helperThreadInvoker_) {
        // Bound to the thread that runs the steps, as a dialog's is.
        helperThreadInvoker_ =
            SecurityApi::makeHeapObject<HelperThreadInvoker>(Platform::currentThreadId());
    }
    return helperThreadInvoker_;
}

void RecordingGui::setStandardButtonWidthText(const std::string& text)
{
    buttonWidthTexts_.push_back(text);
}

void RecordingGui::showStatusMessage(const GuiString& status, char, int)
{
    statusAnimations_.push_back(status);
}

SecurityApi::ByteArray RecordingGui::getInputBytes()
{
    // The length comes from size(), so zero characters inside the typed text are counted too.
    return SecurityApi::ByteArray(typedText_.data(), static_cast<uint32_t>(typedText_.size()),
                                  true);
}

std::string RecordingGui::getInputText()
{
    return typedText_;
}

std::string RecordingGui::getSelectedText()
{
    // The sign is tested before the cast to an unsigned type. With three entries, index 2 is the
    // last valid one; -1 and 3 both give an empty text.
    if (pages_.empty() || selectedIndex_ < 0 ||
        static_cast<size_t>(selectedIndex_) >= pages_.back().comboBoxEntries.size()) {
        return std::string();
    }
    return pages_.back().comboBoxEntries[selectedIndex_].getText().value_or(std::string());
}

std::string RecordingGui::selectFileName(const std::string& path, const std::string& allFilesText,
                                         const std::string& filterPattern,
                                         const std::string& filterText, bool mustExist,
                                         const std::string& defaultExtension)
{
    // The request is recorded before the answer is returned, so a test can check which path,
    // filter and extension the dialog was asked for.
    fileRequests_.push_back(
        {path, allFilesText, filterPattern, filterText, mustExist, defaultExtension});
    return fileNameAnswer_;
}

std::string RecordingGui::selectCertificate()
{
    if (!certificateAnswer_) {
        throw SecurityApi::UserBreakException("No certificate chosen", __LINE__, __FILE__);
    }
    return *certificateAnswer_;
}

void RecordingGui::invokeAction(const GuiButtonCallbackPtr& callback)
{
    ++invokedActions_;
    // Runs at once, before invokeAction returns. If the action invokes another one, pendingAction_
    // is overwritten while the first is still running; the copy in runStep keeps the first one
    // valid.
    pendingAction_ = callback;
    runStep(pendingAction_);
}

HeapObjectPtr<Printer> RecordingGui::createPrinter()
{
    // A printer is available only when a maker is installed; otherwise the caller gets the
    // exception for a dialog without printing.
    if (printerMaker_) {
        return printerMaker_();
    }
    throw SecurityApi::NotSupportedException("The test dialog cannot print", __LINE__, __FILE__);
}

void RecordingGui::showPage(const GuiString& message, int messageIsError, const GuiString& status,
                            const Optional<std::string>& statusFontName,
                            const Optional<FontAttributes>& statusFontAttributes,
                            const Optional<InputField>& inputField, const GuiString& inputText,
                            const HeapObjectPtr<SecurityApi::HeapArray<GuiString>>& comboBoxEntries,
                            const Optional<ButtonType>& firstButton,
                            const GuiButtonCallbackPtr& firstButtonCallback,
                            const Optional<ButtonType>& secondButton,
                            const GuiButtonCallbackPtr& secondButtonCallback,
                            const Optional<ButtonType>& thirdButton,
                            const GuiButtonCallbackPtr& thirdButtonCallback, int monospaceMessage,
                            int thirdButtonIsOk)
{
    RecordedPage page;
    page.message = message;
    page.messageIsError = messageIsError;
    page.status = status;
    page.statusFontName = statusFontName;
    page.statusFontAttributes = statusFontAttributes;
    page.inputField = inputField;
    page.inputText = inputText;
    if (comboBoxEntries) {
        // Set even for a list without entries, so a test can tell an empty combo box from a page
        // that has none.
        page.hasComboBox = true;
        for (uint32_t i = 0; i < comboBoxEntries->getCount(); ++i) {
            page.comboBoxEntries.push_back((*comboBoxEntries)[i]);
        }
    }
    page.buttons[0] = {firstButton, firstButtonCallback};
    page.buttons[1] = {secondButton, secondButtonCallback};
    page.buttons[2] = {thirdButton, thirdButtonCallback};
    page.monospaceMessage = monospaceMessage;
    page.thirdButtonIsOk = thirdButtonIsOk;
    // A new page starts without input and without a choice.
    selectedIndex_ = -1;
    // Appending can move the stored pages, so references from lastPage() may not survive a step
    // that shows another page.
    pages_.push_back(std::move(page));
}

void RecordingGui::runStep(const GuiButtonCallbackPtr& step)
{
    // The copy is needed because step may refer to a button inside pages_ or to pendingAction_,
    // and the callback can change both while it runs.
    const GuiButtonCallbackPtr running = step;
    try {
        running.invoke();
    } catch (...) {
        if (!exceptionHandler_) {
            // Without a handler the exception travels on through press or pressButton to the test.
            throw;
        }
        // The handler may rethrow the pending exception to examine it.
        const HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>> handler =
            exceptionHandler_;
        // Invoked inside the catch block, as rethrowing works only while the exception is being
        // handled. The local reference keeps the handler alive even if it replaces
        // exceptionHandler_. An exception leaving the handler reaches the caller.
        handler->invoke();
    }
}

} // namespace ZsTest
