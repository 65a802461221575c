/*
 * Joins the element tree of a plug-in window to the worker thread that runs the page's actions.
 * Window events change the tree, and afterEvent then requests a repaint and passes a clicked
 * action to invokeAction. Actions wait in the single slot pendingAction_ until
 * processPendingAction hands them to the worker. System dialogs go from the calling thread to the
 * window as a task, which runs them on a thread of their own while messages are still handled.
 * Shared state is guarded by guiLock_, which nested calls take again on the same thread, so it
 * must be recursive.
 */
#include "PluginGui.h"

#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Threads/MutexLock.h"
#include "Common/Threads/Thread.h"
#include "Core/ParameterNames.h"
#include "Dialog/FileNameSelectionOperation.h"
#include "Dialog/Printer.h"
#include "Dialog/WinCertSelectionOperation.h"
#include "PcscReader/ThreadFinisher.h"
#include "SecurityBox/HelperThreadInvoker.h"
#include "platform/ChildProcess.h"
#include "platform/WindowModalLoop.h"
#include "platform/WindowSystem.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using SecurityApi::MutexLock;
using SecurityApi::NullType;

namespace {

// How long performExit waits for the worker before it leaves the join to ThreadFinisher.
constexpr uint32_t kExitJoinMilliseconds = 600;
// Changes that follow one another within this time share one paint request.
constexpr double kRepaintDelayMilliseconds = 10.0;

// Wraps a member function, fixed at compile time, as the kind of callback that the timers, the
// worker, the posted tasks and the dialog steps take.
template <void (PluginGui::*Member)()> Timer::Action bound(PluginGui* gui)
{
    return SecurityApi::makeCallback<PluginGui, NullType>(gui, Member);
}

// Eight upper-case hexadecimal digits: how the trace names threads and
// workers, never by an address.
std::string hex8(uint32_t value)
{
    // Eight digits and the terminating zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// A system dialog is a program of its own that its call waits for; it runs
// on this thread so that the window thread can go on handling messages
// meanwhile, as it would in a system dialog's own message loop.
class ModalOperationThread : public SecurityApi::Thread {
public:
    ModalOperationThread(HeapObjectPtr<ModalOperation> operation,
                         ModalOperation::StepCallback before,
                         ModalOperation::StepCallback completion)
        : operation_(std::move(operation)), before_(std::move(before)),
          completion_(std::move(completion)),
          programs_(std::make_shared<Platform::ChildProcessScope>())
    {
    }

    // Ends the dialog's program, which then counts as cancelled.
    void cancel() { programs_->cancel(); }

protected:
    void run() override
    {
        // A reference of its own, declared before entered and so released after it, keeps the
        // scope alive until this thread has left it.
        const std::shared_ptr<Platform::ChildProcessScope> programs = programs_;
        const Platform::ChildProcessScope::Entered entered(*programs);
        operation_->start(before_, completion_);
    }

private:
    HeapObjectPtr<ModalOperation> operation_;
    ModalOperation::StepCallback before_;
    ModalOperation::StepCallback completion_;
    std::shared_ptr<Platform::ChildProcessScope> programs_;
};

} // namespace

// Reads a reference size, where 0 stands for none given. The whole text must be a number of at
// least 1 that fits: "600" gives 600, while an empty text, "600px", "-5" and a number too large
// for int32_t give 0.
int32_t zoomReference(const std::string& text)
{
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || rest != end || value < 1) {
        return 0;
    }
    return value;
}

PluginGui::PluginGui(HeapObjectPtr<InputParameters> inputParameters,
                     HeapObjectPtr<Clipboard> clipboard, HeapObjectPtr<TimerFactory> timerFactory,
                     HeapObjectPtr<GuiTextDrawerImplFactory> textDrawerFactory,
                     HeapObjectPtr<GuiOperationFactory> operationFactory, TaskPoster taskSubmitter,
                     PaintRequester paintRequester,
                     PluginGuiRoot::InvalidateCallback invalidateCallback)
    : AbstractPluginGui(inputParameters), inputParameters_(std::move(inputParameters)),
      clipboard_(std::move(clipboard)), timerFactory_(std::move(timerFactory)),
      textDrawerFactory_(std::move(textDrawerFactory)),
      operationFactory_(std::move(operationFactory)), taskSubmitter_(std::move(taskSubmitter)),
      paintRequester_(std::move(paintRequester)), invalidateCallback_(std::move(invalidateCallback))
{
    zoomReferenceHeight_ = zoomReference(inputParameters_->get(ParamName::ZoomReferenceHeight));
    zoomReferenceWidth_ = zoomReference(inputParameters_->get(ParamName::ZoomReferenceWidth));
    buttonOrder_ = ButtonOrder::fromParameter(inputParameters_->get(ParamName::ButtonOrder));
    // Made before the tree, which shares this lock through setGuiLock.
    guiLock_ = SecurityApi::Mutex::create();
    responseTimer_ = timerFactory_->createTimer();
    repaintTimer_ = timerFactory_->createTimer();
    coreData_ = makeHeapObject<GuiCoreData>(inputParameters_, textDrawerFactory_, clipboard_,
                                            timerFactory_, getMsgResolver());
    root_ = makeHeapObject<PluginGuiRoot>(
        coreData_, buttonOrder_,
        inputParameters_->hasModeFlag(ModeFlag::AdjustGuiControlsUnderMessageArea),
        invalidateCallback_);
    root_->setGuiLock(guiLock_);
    // Bound to the id of the thread that constructs the GUI.
    helperThreadInvoker_ =
        makeHeapObject<HelperThreadInvoker>(SecurityApi::Thread::getCurrentThreadId());
    // The worker comes last because its callback, processPendingAction, uses the lock, the tree
    // and the repaint timer made above.
    worker_ = makeHeapObject<PluginWorkerThread>(bound<&PluginGui::processPendingAction>(this));
    worker_->start();
}

EventDispatcher::GuiMaker PluginGui::maker()
{
    // The invalidate callback is passed as null. A GUI made here learns of changes by asking the
    // tree whether it is dirty, in afterEvent, processPendingAction and repaintIfChanged.
    return [](EventDispatcher::GuiParts parts) -> HeapObjectPtr<SecurityApi::HeapObject> {
        return makeHeapObject<PluginGui>(
            std::move(parts.inputParameters), std::move(parts.clipboard),
            std::move(parts.timerFactory), std::move(parts.textDrawerFactory),
            std::move(parts.operationFactory), std::move(parts.taskSubmitter),
            std::move(parts.paintRequest), nullptr);
    };
}

HeapObjectPtr<EventDispatcher> PluginGui::createEventDispatcher(
    Platform::WindowHandle parentWindow, HeapObjectPtr<InputParameters> inputParameters,
    BrowserCallbacks::HttpGetService httpGet, BrowserCallbacks::HttpPostService httpPost,
    BrowserCallbacks::HttpPostXmlService httpPostXml,
    std::shared_ptr<Platform::SystemDialogs> dialogs)
{
    return makeHeapObject<EventDispatcher>(parentWindow, std::move(inputParameters),
                                           std::move(httpGet), std::move(httpPost),
                                           std::move(httpPostXml), std::move(dialogs), maker());
}

HeapObjectPtr<PluginGui> PluginGui::of(const EventDispatcher& dispatcher)
{
    // The cast gives null when the dispatcher's GUI is of another class.
    return HeapObjectPtr<PluginGui>::retain(dynamic_cast<PluginGui*>(dispatcher.getGui().get()));
}

PluginGui::~PluginGui()
{
    // Both timers are started with callbacks to this object, so they are stopped before it goes.
    stopResponseTimeout();
    if (repaintTimer_) {
        repaintTimer_->stop();
    }
}

void PluginGui::debug(const std::string& text) const
{
    if (logger_) {
        logger_->debug(text);
    }
}

HeapObjectPtr<HelperThreadInvoker> PluginGui::getHelperThreadInvoker()
{
    return helperThreadInvoker_;
}

void PluginGui::setStandardButtonWidthText(const std::string& text)
{
    MutexLock lock(guiLock_);
    // performExit drops the tree, possibly while the worker is still running, so the methods that
    // use it test it under the lock first.
    if (root_) {
        root_->setStandardButtonWidthText(text);
    }
}

void PluginGui::showStatusMessage(const GuiString& status, char animation, int interval)
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->showStatusMessage(status, animation, interval);
    }
}

int PluginGui::getHeight()
{
    return height_;
}

int PluginGui::getWidth()
{
    return width_;
}

SecurityApi::ByteArray PluginGui::getInputBytes()
{
    MutexLock lock(guiLock_);
    std::string text = root_ ? root_->getInputText() : std::string();
    SecurityApi::ByteArray bytes(text);
    bytes.setSensitive();
    // The text may be a PIN: no copy of it stays behind in the clear.
    SecurityApi::wipeMemory(text.data(), text.size());
    return bytes;
}

std::string PluginGui::getInputText()
{
    MutexLock lock(guiLock_);
    return root_ ? root_->getInputText() : std::string();
}

int PluginGui::getSelectedIndex()
{
    MutexLock lock(guiLock_);
    return root_ ? root_->getSelectedIndex() : 0;
}

std::string PluginGui::getSelectedText()
{
    // One lock over both steps keeps the index and the entries on the same page, since showPage
    // replaces the two under this lock. The call to getSelectedIndex takes the lock a second time.
    MutexLock lock(guiLock_);
    const int index = getSelectedIndex();
    // Past the entries, or on a page without any, there is nothing chosen.
    if (index < 0 || !comboEntries_ || static_cast<uint32_t>(index) >= comboEntries_->getCount()) {
        return std::string();
    }
    return (*comboEntries_)[static_cast<uint32_t>(index)].getText().value_or(std::string());
}

void PluginGui::setClipboardText(const std::string& text)
{
    // Only stored here; the text reaches the clipboard when copyToClipboard is called.
    clipboardText_ = text;
}

void PluginGui::copyToClipboard()
{
    if (clipboard_) {
        clipboard_->copyText(clipboardText_);
    }
}

std::string PluginGui::selectFileName(const std::string& path, const std::string& allFilesText,
                                      const std::string& filterPattern,
                                      const std::string& filterText, bool mustExist,
                                      const std::string& defaultExtension)
{
    const HeapObjectPtr<FileNameSelectionOperation> operation =
        operationFactory_->createFileNameSelectionOperation(FileNameSelectionRequest{
            path, allFilesText, filterPattern, filterText, mustExist, defaultExtension});
    try {
        runModalOperation(operation);
    } catch (const SecurityApi::UserBreakException&) {
        // A cancelled dialog arrives as this exception from the wait and becomes an empty file
        // name, so callers need no handler for it.
        return std::string();
    }
    return operation->getFileName();
}

std::string PluginGui::selectCertificate()
{
    const HeapObjectPtr<WinCertSelectionOperation> operation =
        operationFactory_->createCertificateSelectionOperation(logger_);
    // Unlike in selectFileName, a UserBreakException from the wait goes on to the caller.
    runModalOperation(operation);
    return operation->getResult();
}

void PluginGui::focusButton()
{
    // The tree is only ever touched under the lock.
    MutexLock lock(guiLock_);
    if (root_) {
        root_->focusButtonNumber(root_->getSecondButton());
    }
}

// Hands an action to the worker, or leaves it waiting while the worker is busy. There is one slot,
// so a newer action replaces one that has not started yet.
void PluginGui::invokeAction(const GuiButtonCallbackPtr& callback)
{
    MutexLock lock(guiLock_);
    pendingAction_ = callback;
    // A busy worker picks the action up through its own call to processPendingAction; an idle one
    // has to be given it here.
    if (workerIdle_) {
        processPendingAction();
    }
}

void PluginGui::enableButton()
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->enableButtonNumber(root_->getMarkedButton());
    }
}

void PluginGui::disableButton()
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->disableButtonNumber(root_->getMarkedButton());
    }
}

void PluginGui::enableSecondButton()
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->enableButtonNumber(root_->getSecondButton());
    }
}

void PluginGui::enableThirdButton()
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->enableButtonNumber(root_->getThirdButton());
    }
}

void PluginGui::disableSecondButton()
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->disableButtonNumber(root_->getSecondButton());
    }
}

void PluginGui::disableThirdButton()
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->disableButtonNumber(root_->getThirdButton());
    }
}

HeapObjectPtr<Printer> PluginGui::createPrinter()
{
    MutexLock lock(guiLock_);
    // The printer gets runPrintOperation as its way to run a print operation, so printing takes
    // the same modal path as the file and certificate dialogs.
    return makeHeapObject<Printer>(
        operationFactory_, SecurityApi::makeCallback<PluginGui, HeapObjectPtr<PrintOperation>>(
                               this, &PluginGui::runPrintOperation));
}

void PluginGui::runPrintOperation(HeapObjectPtr<PrintOperation> operation)
{
    runModalOperation(operation);
}

void PluginGui::setLogger(HeapObjectPtr<Logger> logger)
{
    if (logger && worker_) {
        const std::optional<uint32_t> workerId = worker_->getThreadId();
        logger->debug("Current Thread [" + hex8(SecurityApi::Thread::getCurrentThreadId()) +
                      "] has WorkerThread 0x" + hex8(worker_->getSerialNumber()) + " " +
                      (workerId ? "[" + hex8(*workerId) + "]" : std::string("[???]")) + ".");
    }
    if (root_) {
        root_->setLogger(logger);
    }
    logger_ = logger;
    coreData_->setLogger(logger);
    if (worker_) {
        worker_->setLogger(logger);
    }
    if (helperThreadInvoker_) {
        helperThreadInvoker_->setLogger(logger);
    }
}

void PluginGui::setExceptionHandler(HeapObjectPtr<SecurityApi::Callback<NullType>> handler)
{
    if (worker_) {
        worker_->setExceptionHandler(std::move(handler));
    }
}

void PluginGui::showPage(const GuiString& message, int messageIsError, const GuiString& status,
                         const Optional<std::string>& statusFontName,
                         const Optional<FontAttributes>& statusFontAttributes,
                         const Optional<InputField>& inputField, const GuiString& inputText,
                         const HeapObjectPtr<SecurityApi::HeapArray<GuiString>>& comboBoxEntries,
                         const Optional<ButtonType>& firstButton,
                         const GuiButtonCallbackPtr& firstButtonCallback,
                         const Optional<ButtonType>& secondButton,
                         const GuiButtonCallbackPtr& secondButtonCallback,
                         const Optional<ButtonType>& thirdButton,
                         const GuiButtonCallbackPtr& thirdButtonCallback, int messageFontKind,
                         int buttonArrangement)
{
    MutexLock lock(guiLock_);
    // The entries and actions are kept beside the tree as well: getSelectedText reads the entries,
    // and enablePageButtons tells from the actions which buttons to enable.
    comboEntries_ = comboBoxEntries;
    pageButtonActions_[0] = firstButtonCallback;
    pageButtonActions_[1] = secondButtonCallback;
    pageButtonActions_[2] = thirdButtonCallback;
    if (!root_) {
        return;
    }
    PluginGuiRoot::Page page;
    page.message = message;
    // Just the value 1 marks an error; any other number shows an ordinary message.
    page.isError = messageIsError == 1;
    page.statusMessage = status;
    page.statusFontName = statusFontName;
    page.statusFontAttributes = statusFontAttributes;
    page.inputField = inputField;
    page.inputText = inputText;
    page.comboEntries = comboBoxEntries;
    page.buttonTypes[0] = firstButton;
    page.buttonTypes[1] = secondButton;
    page.buttonTypes[2] = thirdButton;
    page.buttonActions[0] = firstButtonCallback;
    page.buttonActions[1] = secondButtonCallback;
    page.buttonActions[2] = thirdButtonCallback;
    page.messageFontKind = messageFontKind;
    page.buttonArrangement = buttonArrangement;
    root_->buildPage(page);
    requestRepaint();
}

// Takes over a new window size, derives the zoom from the reference sizes and lays the tree out
// again. An unchanged size returns early and costs neither layout nor repaint.
void PluginGui::resize(int32_t width, int32_t height)
{
    MutexLock lock(guiLock_);
    if (width == width_ && height == height_) {
        return;
    }
    width_ = width;
    height_ = height;
    if (!root_) {
        return;
    }
    // Stays empty when both references are given but the window's proportions do not match them;
    // the tree then keeps its present zoom.
    std::optional<double> zoom;
    const double rh = zoomReferenceHeight_;
    const double rw = zoomReferenceWidth_;
    if (rh >= 1 && rw >= 1) {
        // With references of 600 wide and 400 high the ratio is 1.5. A window of 900 by 600
        // matches and gets a zoom of 600 / 400 = 1.5, while 800 by 400 has a ratio of 2.0, off by
        // 0.5, and changes nothing. The test for a positive height keeps the division from
        // dividing by zero.
        if (height > 0 && std::fabs(static_cast<double>(width) / height - rw / rh) < 0.1) {
            zoom = height / rh;
        }
    } else if (rh >= 1) {
        // With a single reference the proportions do not matter: a height of 500 against a
        // reference of 400 gives 1.25.
        zoom = height / rh;
    } else if (rw >= 1) {
        zoom = width / rw;
    } else {
        zoom = 1.0;
    }
    // The zoom goes in before the bounds, so that the tree already has it when it receives its new
    // size.
    if (zoom && *zoom != root_->getZoomFactor()) {
        root_->setZoomFactor(*zoom);
    }
    root_->setBounds(0, 0, width, height);
    requestRepaint();
}

// The region is ignored and the tree is painted as a whole. The drawer gets the core data first,
// because the elements draw through it.
void PluginGui::paint(int32_t /*x*/, int32_t /*y*/, int32_t /*width*/, int32_t /*height*/,
                      GuiDrawer& drawer)
{
    MutexLock lock(guiLock_);
    drawer.setCoreData(coreData_);
    if (root_) {
        root_->paintTree(drawer);
    }
}

// Like the other input handlers below, this only passes the event to the tree. Repaints and
// clicked actions that result from it are dealt with in afterEvent, which has to be called
// afterwards.
void PluginGui::onMousePressed(int32_t x, int32_t y, int32_t clickCount)
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->mousePressed(x, y, clickCount);
    }
}

void PluginGui::onMouseReleased(int32_t x, int32_t y, int32_t clickCount)
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->mouseReleased(x, y, clickCount);
    }
}

void PluginGui::onMouseEntered(int32_t x, int32_t y)
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->mouseEntered(x, y);
    }
}

void PluginGui::onMouseLeft(int32_t x, int32_t y)
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->mouseExited(x, y);
    }
}

void PluginGui::onMouseMoved(int32_t x, int32_t y)
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->mouseMoved(x, y);
    }
}

void PluginGui::onMouseWheel(int32_t x, int32_t y, int32_t delta)
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->mouseWheel(x, y, delta);
    }
}

void PluginGui::onFocusGained()
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->setFocused(true);
    }
}

void PluginGui::onFocusLost()
{
    MutexLock lock(guiLock_);
    if (root_) {
        root_->setFocused(false);
    }
}

void PluginGui::onKey(const GuiKeyEvent& event)
{
    MutexLock lock(guiLock_);
    if (!root_) {
        return;
    }
    // Enter activates the tree instead of reaching it as a key event.
    if (event.code == GuiKeyCode::Enter) {
        root_->activate();
    } else {
        root_->handleKey(event);
    }
}

// Carries out what the preceding event handlers left in the tree: a repaint if it is dirty, and
// the action of a clicked button, which goes on to the worker.
void PluginGui::afterEvent()
{
    MutexLock lock(guiLock_);
    if (!root_) {
        return;
    }
    if (root_->isDirty()) {
        requestRepaint();
    }
    if (GuiButtonCallbackPtr action = root_->takeClickedAction()) {
        invokeAction(action);
    }
}

void PluginGui::onHiddenPress()
{
    MutexLock lock(guiLock_);
    invokeAction(hiddenPressCallback);
}

// Must be called from within a catch block, since the bare throw rethrows the exception being
// handled and ends the program when there is none. Exceptions not derived from BaseException pass
// through to the caller.
void PluginGui::handleException()
{
    try {
        throw;
    } catch (const SecurityApi::BaseException& e) {
        handleException(e);
    }
}

void PluginGui::handleException(const SecurityApi::BaseException& exception)
{
    MutexLock lock(guiLock_);
    if (logger_) {
        logger_->logErrorException("", exception);
    }
    // The error action takes the usual way to the worker, so it replaces an action still waiting
    // and runs after the current step.
    invokeAction(internalErrorCallback);
}

HeapObjectPtr<SecurityApi::Logger> PluginGui::getDispatcherLogger() const
{
    return logger_;
}

void PluginGui::requestRepaint()
{
    MutexLock lock(guiLock_);
    // A request made while the timer is running is covered by the paint to come, so a burst of
    // changes leads to one.
    if (repaintPending_) {
        return;
    }
    repaintPending_ = true;
    repaintTimer_->start(kRepaintDelayMilliseconds, bound<&PluginGui::repaintTimerFired>(this));
}

void PluginGui::repaintTimerFired()
{
    MutexLock lock(guiLock_);
    // Cleared before the request goes out, so that a change made from here on starts the timer
    // again.
    repaintPending_ = false;
    if (paintRequester_) {
        paintRequester_->invoke();
    }
}

// Gives the worker its next action. It is the worker's own callback and is also called by
// invokeAction when the worker is idle, so it can run on different threads and relies on the lock.
void PluginGui::processPendingAction()
{
    MutexLock lock(guiLock_);
    workerIdle_ = true;
    // An error left by the last step comes first: when there is an internal error action, it takes
    // the place of whatever was waiting.
    if (worker_ && worker_->hasError()) {
        const std::string errorText = worker_->takeError();
        if (logger_) {
            logger_->error(errorText);
        }
        if (internalErrorCallback) {
            pendingAction_ = internalErrorCallback;
        }
    }
    if (pendingAction_ && worker_) {
        worker_->setAction(pendingAction_);
        pendingAction_.reset();
        // From here until the worker calls back, invokeAction only fills the slot and does not
        // hand over a second action.
        workerIdle_ = false;
    }
    // A step may have changed the page without any window event to follow, so the tree is checked
    // here too.
    if (root_ && root_->isDirty()) {
        requestRepaint();
    }
}

bool PluginGui::isWorkerIdle() const
{
    MutexLock lock(guiLock_);
    // An action still in the slot counts as work, even though the worker has not received it.
    return workerIdle_ && !pendingAction_;
}

// Starts the wait for a response, replacing an earlier one. An empty completion means no time
// limit: the old timer is stopped and no new one started.
void PluginGui::startResponseTimeout(int32_t seconds, const GuiButtonCallbackPtr& completion)
{
    MutexLock lock(guiLock_);
    stopResponseTimeout();
    responseTimedOut_ = false;
    responseTimeoutAction_ = completion;
    if (!responseTimeoutAction_) {
        return;
    }
    // The timer counts in milliseconds, so 30 seconds become 30000.0.
    responseTimer_->start(seconds * 1000.0, bound<&PluginGui::onResponseTimeout>(this));
}

void PluginGui::onResponseTimeout()
{
    MutexLock lock(guiLock_);
    // stopResponseTimeout empties the action, so a call that comes after it does nothing.
    if (!responseTimeoutAction_) {
        return;
    }
    responseTimedOut_ = true;
    // Passed on before stopResponseTimeout, which clears the action. The mark set above makes
    // completeResponse ignore a response that comes too late.
    invokeAction(responseTimeoutAction_);
    stopResponseTimeout();
}

void PluginGui::completeResponse(const GuiButtonCallbackPtr& completion)
{
    MutexLock lock(guiLock_);
    // The time-out action has already gone to the worker, so a late response must not start the
    // completion as well.
    if (responseTimedOut_) {
        return;
    }
    // The worker is handed its step first, so that it is on its way while
    // this thread stops the time-out; the time-out fires on this thread
    // only, so it cannot come in between.
    invokeAction(completion);
    stopResponseTimeout();
}

bool PluginGui::hasDroppedResponseWait() const
{
    MutexLock lock(guiLock_);
    // Stays true until the next startResponseTimeout.
    return responseTimedOut_;
}

// Leaves responseTimedOut_ alone, so that onResponseTimeout can call it and the mark still holds
// for late responses.
void PluginGui::stopResponseTimeout()
{
    MutexLock lock(guiLock_);
    if (responseTimer_) {
        responseTimer_->stop();
    }
    responseTimeoutAction_.reset();
}

// Has the window run a dialog and blocks the calling thread until it is done. The caller must not
// hold the GUI lock, because startModalOperation and the dialog's steps need it before the wait
// can end.
void PluginGui::runModalOperation(const HeapObjectPtr<ModalOperation>& operation)
{
    {
        MutexLock lock(guiLock_);
        pendingOperation_ = operation;
        if (taskSubmitter_) {
            taskSubmitter_->invoke(Task::create(bound<&PluginGui::startModalOperation>(this)));
        }
    }
    // Clears runningOperation_ on leaving, also when the wait ends with an exception, as it does
    // for a cancelled file selection.
    struct Done {
        PluginGui& gui;
        ~Done()
        {
            MutexLock lock(gui.guiLock_);
            gui.runningOperation_ = nullptr;
        }
    } done{*this};
    operation->waitForCompletion();
}

void PluginGui::setModalPump(ModalPump pump)
{
    MutexLock lock(guiLock_);
    modalPump_ = std::move(pump);
}

// The task posted by runModalOperation. It takes the operation out of its slot, runs it on a new
// thread and handles window messages until the operation has finished or the loop ends for another
// reason.
void PluginGui::startModalOperation()
{
    HeapObjectPtr<ModalOperation> operation;
    ModalPump pump;
    {
        MutexLock lock(guiLock_);
        if (pendingOperation_) {
            runningOperation_ = std::move(pendingOperation_);
            pendingOperation_ = nullptr;
        }
        operation = runningOperation_;
        // Reset before the thread starts; a value left from an earlier dialog would end the loop
        // at once. The pump is copied under the same lock, since setModalPump may replace it.
        modalFinished_ = false;
        pump = modalPump_;
    }
    if (!operation) {
        return;
    }
    // The operation gets two steps to call: one disables the page's buttons for the time of the
    // dialog, the other enables them and ends the loop.
    const auto thread =
        makeHeapObject<ModalOperationThread>(operation, bound<&PluginGui::disablePageButtons>(this),
                                             bound<&PluginGui::modalOperationFinished>(this));
    thread->start();

    // The window thread goes on with its messages, its timers and its
    // tasks until the dialog is done, without the GUI lock, which the
    // operation's start and completion steps take on their thread.
    const HeapObjectPtr<WinHandle> owner =
        operationFactory_ ? operationFactory_->getOwner() : nullptr;
    Platform::runModalLoop(
        owner ? owner->get() : nullptr,
        [this] {
            MutexLock lock(guiLock_);
            return modalFinished_;
        },
        [&pump] {
            if (pump) {
                pump->invoke();
            }
        });
    // Read again: the dialog may have finished as its window went.
    bool finished = false;
    {
        MutexLock lock(guiLock_);
        finished = modalFinished_;
    }
    if (finished) {
        // The completion step has run by now, so there is little left to wait for.
        thread->join();
    } else {
        // The window went while the dialog still runs: its program is
        // ended, so that the waiting worker gets its answer, and its
        // thread is joined in the background.
        thread->cancel();
        SecurityApi::ThreadFinisher::finish(thread);
    }
}

void PluginGui::modalOperationFinished()
{
    // The buttons are enabled before the flag is set, so the page can be used again by the time
    // the window thread leaves its loop.
    enablePageButtons();
    MutexLock lock(guiLock_);
    // Set before the message is posted, so that the loop, once woken, reads true.
    modalFinished_ = true;
    // Wakes the window thread's wait in startModalOperation.
    const HeapObjectPtr<WinHandle> owner =
        operationFactory_ ? operationFactory_->getOwner() : nullptr;
    if (owner) {
        Platform::postMessage(owner->get(), Platform::MessageUser + 1, 0, 0);
    }
}

void PluginGui::enablePageButtons()
{
    MutexLock lock(guiLock_);
    // Just the buttons with an action on this page come back; one without stays disabled. The
    // first action belongs to the marked button that enableButton addresses.
    if (pageButtonActions_[0]) {
        enableButton();
    }
    if (pageButtonActions_[1]) {
        enableSecondButton();
    }
    if (pageButtonActions_[2]) {
        enableThirdButton();
    }
    repaintIfChanged();
}

void PluginGui::disablePageButtons()
{
    MutexLock lock(guiLock_);
    disableButton();
    disableSecondButton();
    disableThirdButton();
    repaintIfChanged();
}

void PluginGui::repaintIfChanged()
{
    // These run on the system dialog's thread, where no window message
    // follows that would have the change painted.
    if (root_ && root_->isDirty()) {
        requestRepaint();
    }
}

// Shuts the GUI down in order: the helper invoker is told, the worker is stopped and waited for,
// and the tree goes last.
void PluginGui::performExit(const HeapObjectPtr<PluginWorkerThreadContext>& context)
{
    debug("PluginGui::performExit");
    if (helperThreadInvoker_) {
        helperThreadInvoker_->notifyAboutPluginTermination();
    }
    // Waited for without the GUI lock, so that a step that needs it ends.
    if (worker_) {
        worker_->stop();
        // When the worker is still running after 600 ms, the caller does not wait any longer; the
        // worker and the context are handed to ThreadFinisher, which does the join.
        if (!worker_->joinWithin(kExitJoinMilliseconds)) {
            debug("WorkerThread does not respond -> handle thread join asynchronously");
            SecurityApi::ThreadFinisher::finish(worker_, context);
        }
    }
    {
        MutexLock lock(guiLock_);
        // A worker that is still running finds no tree from here on, and its calls to the page
        // methods do nothing or return empty values.
        root_ = nullptr;
    }
    debug("PluginGui::performExit - finished");
}

// In contrast to performExit this does not wait for the worker, which is told to terminate rather
// than to stop, and it leaves the tree in place.
void PluginGui::notifyTermination()
{
    if (helperThreadInvoker_) {
        helperThreadInvoker_->notifyAboutPluginTermination();
    }
    if (worker_) {
        worker_->terminate();
    }
}

// True when the GUI has the focus and no element follows the focused one in tab order; false
// without a tree, without the focus or without a focused element.
bool PluginGui::isFocusOnLastElement()
{
    MutexLock lock(guiLock_);
    if (!root_ || !root_->isFocused()) {
        return false;
    }
    const HeapObjectPtr<GuiElement> focus = root_->deepestFocusElement();
    return focus && !focus->findNextInTabOrder();
}

bool PluginGui::isFocusOnFirstElement()
{
    MutexLock lock(guiLock_);
    if (!root_ || !root_->isFocused()) {
        return false;
    }
    const HeapObjectPtr<GuiElement> focus = root_->deepestFocusElement();
    // The mirror image of isFocusOnLastElement, with the search going backwards. An element that
    // is alone in the tab order satisfies both.
    return focus && !focus->findPreviousInTabOrder();
}

} // namespace ZeroradaRudazazUdozar
