/*
 * Hooks the browser's window and a child window laid over it, and finds the dispatcher of a
 * message through a window property. A message of the child goes through windowProc, handleMessage
 * and dispatch to the dialog, then the dialog's afterEvent and the task queue get their turn. The
 * parent's procedure only hands on focus and size. Tasks enter the queue in postTask and leave it
 * in runTasks, both under taskLock_. A repaint takes the same road: requestPaint queues a task,
 * the task invalidates the window, and paint draws the dialog offscreen.
 */
#include "EventDispatcher.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Threads/MutexLock.h"
#include "DrawingContext.h"
#include "GuiDrawer.h"
#include "GuiDrawerImpl.h"
#include "OffscreenDrawingContext.h"
#include "platform/TextConversion.h"

#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"DrawnDialog/EventDispatcher"};
// Part of the child window's style as the browsers' plug-in windows have it.
constexpr uint32_t kChildStyleExtra = 0x100;

bool isDown(uint32_t virtualKey)
{
    // The high bit of the 16-bit state means held down, which makes the value negative; the low
    // bit is only the toggle state.
    return Platform::getKeyState(virtualKey) < 0;
}

int32_t lowWord(intptr_t value)
{
    // The cast to a signed 16-bit type keeps negative coordinates, which come up while the mouse
    // is captured and outside the window: 0xFFFB becomes -5, not 65531.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uintptr_t>(value) & 0xFFFFu));
}

int32_t highWord(intptr_t value)
{
    return static_cast<int16_t>(
        static_cast<uint16_t>((static_cast<uintptr_t>(value) >> 16) & 0xFFFFu));
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

GuiKeyEvent keyOf(int32_t code)
{
    return GuiKeyEvent{code, {}};
}

const std::u16string& instancePropertyName()
{
    static const std::u16string name = Platform::utf8ToUtf16(EventDispatcher::InstanceProperty);
    return name;
}

// The dispatcher whose property the window or one of its ancestors holds.
EventDispatcher* findDispatcher(Platform::WindowHandle window)
{
    // The search starts at the window itself, so the nearest holder wins. The window of a message
    // can therefore be a descendant of the hooked one, and the callers compare handles before they
    // use a previous procedure.
    for (Platform::WindowHandle current = window; current != nullptr;
         current = Platform::getParent(current)) {
        if (void* value = Platform::getWindowProperty(current, instancePropertyName())) {
            return static_cast<EventDispatcher*>(value);
        }
    }
    return nullptr;
}

// Follows a text that ends in the opening parenthesis.
std::string rectText(const Platform::DeviceRect& rect)
{
    // A rectangle from (10, 20) to (310, 220) gives "10, 20) (300 x 200)".
    return std::to_string(rect.left) + ", " + std::to_string(rect.top) + ") (" +
           std::to_string(rect.right - rect.left) + " x " + std::to_string(rect.bottom - rect.top) +
           ")";
}

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

} // namespace

// Builds from the window upwards: the child window first, then the services that need it, then the
// dialog that needs those, and the hooks last. Until the hooks are in place no message reaches
// this object, so the members need no guard against a half-built state.
EventDispatcher::EventDispatcher(Platform::WindowHandle parentWindow,
                                 SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                                 BrowserCallbacks::HttpGetService httpGet,
                                 BrowserCallbacks::HttpPostService httpPost,
                                 BrowserCallbacks::HttpPostXmlService httpPostXml,
                                 std::shared_ptr<Platform::SystemDialogs> dialogs,
                                 const GuiMaker& makeGui)
    : parentWindow_(SecurityApi::makeHeapObject<WinHandle>(parentWindow, false)),
      taskLock_(SecurityApi::Mutex::create()),
      taskPoster_(SecurityApi::makeCallback<EventDispatcher, SecurityApi::HeapObjectPtr<Task>>(
          this, &EventDispatcher::postTask))
{
    Platform::DeviceRect client;
    Platform::getClientRect(parentWindow, client);
    const int32_t width = client.right - client.left;
    const int32_t height = client.bottom - client.top;

    // A second plug-in in the process finds the class registered already.
    void* instance = parentWindow_->getInstance();
    Platform::registerWindowClass(
        Platform::WindowClass{WindowClassName, Platform::defaultWindowProcedure, true, instance});
    // The flag at the end is true here and false for the browser's window, which the dispatcher
    // does not own.
    window_ = SecurityApi::makeHeapObject<WinHandle>(
        Platform::createWindowEx(WindowClassName, u"",
                                 Platform::WindowStyleChild | Platform::WindowStyleVisible |
                                     kChildStyleExtra,
                                 0, 0, width, height, parentWindow, instance, nullptr),
        true);

    // The clipboard gets a copy of the shared pointer, because the operation factory below takes
    // the original by move.
    clipboard_ = SecurityApi::makeHeapObject<Clipboard>(window_, dialogs);
    browserCallbacks_ = SecurityApi::makeHeapObject<BrowserCallbacksWrapper>(
        taskPoster_, std::move(httpGet), std::move(httpPost), std::move(httpPostXml));
    timerFactory_ = SecurityApi::makeHeapObject<TimerFactory>(
        window_, taskPoster_,
        SecurityApi::makeCallback<EventDispatcher, SecurityApi::NullType>(
            this, &EventDispatcher::afterTimer));
    clickTimer_ = timerFactory_->createTimer();

    GuiParts parts;
    parts.inputParameters = std::move(inputParameters);
    parts.clipboard = clipboard_;
    parts.timerFactory = timerFactory_;
    parts.textDrawerFactory = SecurityApi::makeHeapObject<GuiTextDrawerImplFactory>(window_);
    parts.operationFactory =
        SecurityApi::makeHeapObject<GuiOperationFactory>(window_, std::move(dialogs));
    parts.taskSubmitter =
        SecurityApi::makeCallback<EventDispatcher, SecurityApi::HeapObjectPtr<Task>>(
            this, &EventDispatcher::submitTask);
    parts.paintRequest = SecurityApi::makeCallback<EventDispatcher, SecurityApi::NullType>(
        this, &EventDispatcher::requestPaint);
    // An empty maker leaves the dispatcher without a dialog. This is allowed, and it is why
    // guiCalls_ is tested for null throughout.
    gui_ = makeGui ? makeGui(std::move(parts)) : nullptr;
    // A second view of the object that gui_ keeps alive, not a reference of its own. The cast of a
    // null gui_ is null too, so the test below raises only for an object that lacks the interface.
    guiCalls_ = dynamic_cast<EventDispatcherGui*>(gui_.get());
    if (gui_ && guiCalls_ == nullptr) {
        SecurityApi::raise<SecurityApi::SimpleException>(
            kSource, "The dialog of the plug-in window takes no window events");
    }
    if (guiCalls_ != nullptr) {
        // The first size has to be given by hand, since the child window was created before its
        // procedure was hooked.
        guiCalls_->resize(width, height);
    }

    // Properties come before procedures: a procedure that finds no property hands its message to
    // the default procedure and so passes over the window's previous one.
    parentWindow_->setProperty(InstanceProperty, this);
    window_->setProperty(InstanceProperty, this);
    parentWindow_->setWindowProc(&EventDispatcher::parentWindowProc);
    window_->setWindowProc(&EventDispatcher::windowProc);
}

EventDispatcher::~EventDispatcher()
{
    // From here on the window procedures find no dispatcher.
    parentWindow_->removeProperty(InstanceProperty);
    window_->removeProperty(InstanceProperty);
    clickTimer_ = nullptr;
    browserCallbacks_ = nullptr;
    taskPoster_ = nullptr;
    // Cleared before gui_, as it points into the object that gui_ may be the last to hold.
    guiCalls_ = nullptr;
    gui_ = nullptr;
    timerFactory_ = nullptr;
    clipboard_ = nullptr;
    std::deque<SecurityApi::HeapObjectPtr<Task>> dropped;
    {
        SecurityApi::MutexLock lock(taskLock_);
        dropped.swap(tasks_);
    }
    // Released outside the lock: a task's last release may run anything.
    dropped.clear();
}

void EventDispatcher::setWindowPos(int32_t width, int32_t height)
{
    // The position is relative to the parent's client area, so (0, 0) keeps the child on its top
    // left corner. The null window to insert after is ignored because of the no-Z-order flag.
    Platform::setWindowPos(window_->get(), nullptr, 0, 0, width, height,
                           Platform::WindowPosShowWindow | Platform::WindowPosNoZOrder);
}

void EventDispatcher::postTask(SecurityApi::HeapObjectPtr<Task> task)
{
    // Empty tasks are stopped here, which lets runTasks call run without a test.
    if (!task) {
        return;
    }
    {
        SecurityApi::MutexLock lock(taskLock_);
        tasks_.push_back(std::move(task));
    }
    // Posted after the push, so the task is already in the queue when the window thread wakes. If
    // another message ran it earlier, this one finds nothing left to do.
    Platform::postMessage(window_->get(), MessageRunTasks, 0, 0);
}

void EventDispatcher::runTasks()
{
    // The lock guards the queue only, never a running task: a task may run
    // a system dialog with a message loop of its own for as long as the
    // user takes, and other threads must go on queueing meanwhile (the
    // dialog's own steps among them). Tasks queued while the batch runs,
    // on this thread or another, still run in it.
    for (;;) {
        // Declared outside the lock's block, so the task is also released without the lock. A
        // message loop inside a task can come back here through handleMessage; later tasks may
        // then run before the earlier one has returned.
        SecurityApi::HeapObjectPtr<Task> task;
        {
            SecurityApi::MutexLock lock(taskLock_);
            if (tasks_.empty()) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task->run();
    }
}

void EventDispatcher::submitTask(SecurityApi::HeapObjectPtr<Task> task)
{
    if (taskPoster_) {
        taskPoster_->invoke(std::move(task));
    }
}

void EventDispatcher::requestPaint()
{
    submitTask(Task::create(SecurityApi::makeCallback<EventDispatcher, SecurityApi::NullType>(
        this, &EventDispatcher::invalidateWindow)));
}

void EventDispatcher::invalidateWindow()
{
    // No rectangle means the whole client area, and false leaves the background alone. The system
    // makes its own paint message only when the queue has nothing else, so one is posted to bring
    // the repaint forward.
    Platform::invalidateRect(window_->get(), nullptr, false);
    Platform::postMessage(window_->get(), Platform::MessagePaint, 0, 0);
}

// Compares the clip box of the window's device context with its client area. Only a simple region,
// a single rectangle, can count as visible: an overlap that leaves any other shape, or nothing at
// all, fails whatever its box is.
bool EventDispatcher::isFullyVisible() const
{
    Platform::DeviceRect clip;
    int32_t clipType = Platform::RegionError;
    {
        // The context lives only in this block, so it is let go before the rest of the test and
        // the logging.
        const SecurityApi::HeapObjectPtr<DrawingContext> context =
            SecurityApi::makeHeapObject<DrawingContext>(window_, nullptr);
        clipType = Platform::getClipBox(context->get(), clip);
    }
    Platform::DeviceRect client;
    Platform::getClientRect(window_->get(), client);

    const bool simple = clipType == Platform::RegionSimple;
    const bool exact = simple && clip == client;
    // A border pixel hidden on a side still lets the user see the dialog.
    const bool result = simple && client.left + 1 >= clip.left && client.top + 1 >= clip.top &&
                        client.right - 1 <= clip.right && client.bottom - 1 <= clip.bottom;
    // Also logs the case where the one-pixel tolerance decides. With a client area of (0, 0) to
    // (300, 200), a clip box of (1, 1) to (299, 199) is not exact but still gives true; a left
    // edge of 2 gives false.
    if (!(exact && result) && guiCalls_ != nullptr) {
        if (const auto logger = guiCalls_->getDispatcherLogger()) {
            logger->debug(
                std::string("EventDispatcher::isFullyVisible: (clipType == SIMPLEREGION): ") +
                boolText(simple));
            logger->debug("EventDispatcher::isFullyVisible: clipRect = (" + rectText(clip));
            logger->debug("EventDispatcher::isFullyVisible: clientRect = (" + rectText(client));
            logger->debug(std::string("EventDispatcher::isFullyVisible: exact: ") +
                          boolText(exact) + " result: " + boolText(result));
        }
    }
    return result;
}

std::optional<GuiKeyEvent> EventDispatcher::translateKeyDown(uint32_t virtualKey)
{
    const bool shift = isDown(Platform::KeyShift);
    const bool ctrl = isDown(Platform::KeyControl);
    const bool alt = isDown(Platform::KeyAlt);
    // Combinations with Alt are left to the window's previous procedure, as is everything else
    // that gets no key here.
    if (alt) {
        return std::nullopt;
    }
    const bool plain = !shift && !ctrl;
    const bool shiftOnly = shift && !ctrl;
    const bool ctrlOnly = ctrl && !shift;
    // Only keys that yield no character are listed. Tab, Enter and Backspace arrive as characters
    // too and are taken in translateChar; listing them here as well would deliver them twice.
    switch (virtualKey) {
    case Platform::KeyLeft:
        // With Alt ruled out above, the last choice is Ctrl and Shift together.
        return keyOf(plain       ? GuiKeyCode::Left
                     : shiftOnly ? GuiKeyCode::ShiftLeft
                     : ctrlOnly  ? GuiKeyCode::CtrlLeft
                                 : GuiKeyCode::CtrlShiftLeft);
    case Platform::KeyRight:
        return keyOf(plain       ? GuiKeyCode::Right
                     : shiftOnly ? GuiKeyCode::ShiftRight
                     : ctrlOnly  ? GuiKeyCode::CtrlRight
                                 : GuiKeyCode::CtrlShiftRight);
    case Platform::KeyHome:
        // With Ctrl held, Home gets no key, with or without Shift; End follows the same rule.
        if (plain || shiftOnly) {
            return keyOf(plain ? GuiKeyCode::Home : GuiKeyCode::ShiftHome);
        }
        break;
    case Platform::KeyEnd:
        if (plain || shiftOnly) {
            return keyOf(plain ? GuiKeyCode::End : GuiKeyCode::ShiftEnd);
        }
        break;
    case Platform::KeyUp:
    case Platform::KeyDown:
    case Platform::KeyDelete:
        // These three are taken only without modifiers, so Shift with Delete, for one, yields
        // nothing here.
        if (plain) {
            return keyOf(virtualKey == Platform::KeyUp     ? GuiKeyCode::Up
                         : virtualKey == Platform::KeyDown ? GuiKeyCode::Down
                                                           : GuiKeyCode::Delete);
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::optional<GuiKeyEvent> EventDispatcher::translateChar(uint32_t character)
{
    const auto unit = static_cast<char16_t>(character & 0xFFFFu);
    if (isHighSurrogate(unit)) {
        // A high unit still waiting had lost its partner: it goes.
        pendingHighSurrogate_ = unit;
        return std::nullopt;
    }
    if (isLowSurrogate(unit)) {
        // Taking the high unit also clears it, so it can't be joined to a second low one. U+1F600
        // comes as 0xD83D and then 0xDE00: the first call keeps 0xD83D and answers nothing, the
        // second answers the whole character as UTF-8.
        const char16_t high = std::exchange(pendingHighSurrogate_, char16_t{0});
        if (high == 0) {
            return std::nullopt;
        }
        const char16_t pair[] = {high, unit};
        return GuiKeyEvent{GuiKeyCode::Text, Platform::utf16ToUtf8(std::u16string_view(pair, 2))};
    }
    // An ordinary unit ends the wait for a low one, and the high unit kept so far is dropped.
    pendingHighSurrogate_ = 0;
    if (!isDown(Platform::KeyShift)) {
        // Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, V is 22 and X
        // is 24. The others are the ASCII codes of Backspace, Tab, Enter and Escape.
        switch (unit) {
        case 3:
            return keyOf(GuiKeyCode::Copy);
        case 8:
            return keyOf(GuiKeyCode::Backspace);
        case 9:
            return keyOf(GuiKeyCode::Tab);
        case 13:
            return keyOf(GuiKeyCode::Enter);
        case 22:
            return keyOf(GuiKeyCode::Paste);
        case 24:
            return keyOf(GuiKeyCode::Cut);
        case 27:
            return keyOf(GuiKeyCode::Escape);
        default:
            break;
        }
    } else if (unit == 9) {
        // Tab has code 9 with and without Shift, so only the key state tells the two apart.
        return keyOf(GuiKeyCode::ShiftTab);
    }
    return GuiKeyEvent{GuiKeyCode::Text, Platform::utf16ToUtf8(std::u16string_view(&unit, 1))};
}

intptr_t EventDispatcher::windowProc(Platform::WindowHandle window, uint32_t message,
                                     uintptr_t wParam, intptr_t lParam)
{
    // The system calls this static function without an object, so the dispatcher has to be looked
    // up for each message.
    EventDispatcher* found = findDispatcher(window);
    if (found == nullptr) {
        return Platform::defaultWindowProcedure(window, message, wParam, lParam);
    }
    // A task of this message may let the host release the dispatcher.
    const auto keep = SecurityApi::HeapObjectPtr<EventDispatcher>::retain(found);
    return keep->handleMessage(window, message, wParam, lParam);
}

intptr_t EventDispatcher::parentWindowProc(Platform::WindowHandle window, uint32_t message,
                                           uintptr_t wParam, intptr_t lParam)
{
    EventDispatcher* found = findDispatcher(window);
    if (found == nullptr) {
        return Platform::defaultWindowProcedure(window, message, wParam, lParam);
    }
    const auto keep = SecurityApi::HeapObjectPtr<EventDispatcher>::retain(found);
    // The saved previous procedure belongs to the browser's window alone. For a descendant found
    // through its ancestors it must not be called, and an unhandled message is answered with -1
    // below.
    const bool isParent = window == keep->parentWindow_->get();
    std::optional<intptr_t> result;
    // No exception may leave a window procedure, since the caller is the system. The dialog is
    // told, and its handler is guarded in turn because it may throw as well. The result stays
    // empty, so the browser's own procedure still gets the message.
    try {
        result = keep->handleParentMessage(window, message, wParam, lParam);
    } catch (const SecurityApi::BaseException& exception) {
        try {
            if (keep->guiCalls_ != nullptr) {
                keep->guiCalls_->handleException(exception);
            }
        } catch (...) {
        }
    } catch (...) {
    }
    if (result) {
        return *result;
    }
    if (!isParent) {
        return -1;
    }
    try {
        return keep->callPrevious(keep->parentWindow_, window, message, wParam, lParam);
    } catch (...) {
        return -1;
    }
}

intptr_t EventDispatcher::callPrevious(const SecurityApi::HeapObjectPtr<WinHandle>& handle,
                                       Platform::WindowHandle window, uint32_t message,
                                       uintptr_t wParam, intptr_t lParam) const
{
    // A replaced procedure has to be called through this function and not directly, because
    // Windows may give out a handle in place of a real function address.
    return Platform::callWindowProcedure(handle->getPreviousProcedure(), window, message, wParam,
                                         lParam);
}

// An empty answer means the message was not dealt with and the caller should pass it on.
std::optional<intptr_t> EventDispatcher::handleParentMessage(Platform::WindowHandle window,
                                                             uint32_t message, uintptr_t wParam,
                                                             intptr_t lParam)
{
    const bool isParent = window == parentWindow_->get();
    if (message == Platform::MessageSetFocus) {
        // The keyboard focus moves on to the child window, as key messages go to the window that
        // has it and the dialog takes them there.
        Platform::setFocus(window_->get());
        return 0;
    }
    if (message == Platform::MessageWindowPosChanged && isParent) {
        // The browser's procedure goes first, then the child follows the new size. That change
        // brings the child a position message of its own, and dispatch resizes the dialog from it.
        const intptr_t result = callPrevious(parentWindow_, window, message, wParam, lParam);
        const auto* position = reinterpret_cast<const Platform::WindowPos*>(lParam);
        if (position != nullptr) {
            setWindowPos(position->cx, position->cy);
        }
        return result;
    }
    return std::nullopt;
}

// Runs one message through dispatch and, if that gives no answer, through the previous procedure;
// then come the dialog's afterEvent and the queue. A result obtained before an exception is still
// returned.
intptr_t EventDispatcher::handleMessage(Platform::WindowHandle window, uint32_t message,
                                        uintptr_t wParam, intptr_t lParam)
{
    const bool isChild = window == window_->get();
    std::optional<intptr_t> result;
    // Set before the call, so that a previous procedure that throws is not called a second time
    // for the same message at the end.
    bool previousCalled = false;
    try {
        result = dispatch(window, message, wParam, lParam);
        if (!result && isChild) {
            previousCalled = true;
            result = callPrevious(window_, window, message, wParam, lParam);
        }
        if (guiCalls_ != nullptr) {
            guiCalls_->afterEvent();
        }
        // Reached only if nothing threw before it. After an exception the queued tasks stay where
        // they are until the window's next message.
        runTasks();
    } catch (const SecurityApi::BaseException& exception) {
        try {
            if (guiCalls_ != nullptr) {
                guiCalls_->handleException(exception);
            }
        } catch (...) {
        }
    } catch (...) {
    }
    if (result) {
        return *result;
    }
    // Gets here without a result if dispatch or the previous procedure threw. In the first case
    // the previous procedure has not seen the message yet and gets it now.
    if (isChild && !previousCalled) {
        try {
            return callPrevious(window_, window, message, wParam, lParam);
        } catch (...) {
        }
    }
    return -1;
}

// An empty answer sends the message on to the child's previous procedure; a value ends its
// handling and goes back to the system.
std::optional<intptr_t> EventDispatcher::dispatch(Platform::WindowHandle window, uint32_t message,
                                                  uintptr_t wParam, intptr_t lParam)
{
    // Taken apart for all messages alike, but meaningful only for those of the mouse.
    const int32_t x = lowWord(lParam);
    const int32_t y = highWord(lParam);
    switch (message) {
    case Platform::MessagePaint:
        paint();
        return 0;
    case Platform::MessageWindowPosChanged: {
        if (window != window_->get()) {
            return std::nullopt;
        }
        // The previous procedure is called here so that the dialog is resized after it. As a value
        // is returned, handleMessage does not call it again.
        const intptr_t result = callPrevious(window_, window, message, wParam, lParam);
        const auto* position = reinterpret_cast<const Platform::WindowPos*>(lParam);
        if (position != nullptr && guiCalls_ != nullptr) {
            guiCalls_->resize(position->cx, position->cy);
        }
        return result;
    }
    case Platform::MessageEraseBackground:
        // A nonzero answer tells the system that the background is done. Nothing is erased, and
        // the finished picture from paint replaces the old one without a flicker.
        return 1;
    case Platform::MessageLeftButtonDown:
        onButtonDown(x, y);
        return 0;
    case Platform::MessageLeftButtonUp:
        // Ends the capture that onButtonDown began.
        Platform::releaseCapture();
        if (guiCalls_ != nullptr) {
            if (isFullyVisible()) {
                guiCalls_->onMouseReleased(x, y, clickCount_);
            } else {
                guiCalls_->onHiddenPress();
            }
        }
        return 0;
    case Platform::MessageMouseMove:
        // Windows has no message for the mouse coming in, so the first move after a leave stands
        // for it.
        if (mouseInside_) {
            if (guiCalls_ != nullptr) {
                guiCalls_->onMouseMoved(x, y);
            }
        } else {
            mouseInside_ = true;
            if (guiCalls_ != nullptr) {
                guiCalls_->onMouseEntered(x, y);
            }
            // A leave message comes only on request and once for each request, so it is ordered
            // again at every entry.
            Platform::trackMouseEvent(Platform::TrackMouseRequest{
                Platform::TrackMouseLeave, window_->get(), Platform::HoverDefault});
        }
        return 0;
    case Platform::MessageMouseLeave:
        if (mouseInside_) {
            mouseInside_ = false;
            if (guiCalls_ != nullptr) {
                // The message carries no position; (-5, -5) is a point outside the client area.
                guiCalls_->onMouseLeft(-5, -5);
            }
        }
        return 0;
    case Platform::MessageMouseWheel: {
        Platform::DevicePoint point{x, y};
        // Unlike the other mouse messages, the wheel's carries screen coordinates.
        Platform::screenToClient(window_->get(), point);
        // Windows counts a notch away from the user as positive; the dialog
        // counts towards the start of its texts as negative.
        const int32_t delta = -highWord(static_cast<intptr_t>(wParam));
        if (guiCalls_ != nullptr) {
            guiCalls_->onMouseWheel(point.x, point.y, delta);
        }
        return 0;
    }
    case Platform::MessageSetFocus:
        if (guiCalls_ != nullptr) {
            guiCalls_->onFocusGained();
        }
        return 0;
    case Platform::MessageKillFocus:
        // Without this, a drag cut short by the loss of focus would keep the mouse tied to this
        // window.
        Platform::releaseCapture();
        if (guiCalls_ != nullptr) {
            guiCalls_->onFocusLost();
        }
        return 0;
    case Platform::MessageActivate:
        if (guiCalls_ != nullptr) {
            // 1 and 2 both mean activated, 2 by a mouse click, and 0 means deactivated. The whole
            // parameter is compared, so a value with bits set in its high word matches none of
            // them.
            if (wParam == 1 || wParam == 2) {
                guiCalls_->onFocusGained();
            } else if (wParam == 0) {
                guiCalls_->onFocusLost();
            }
        }
        return 0;
    case Platform::MessageKeyDown:
        if (guiCalls_ == nullptr) {
            return std::nullopt;
        }
        // While the window is partly covered the key doesn't reach the dialog as input; it only
        // learns of the attempt, and the key goes on to the previous procedure.
        if (isFullyVisible()) {
            if (const auto event = translateKeyDown(static_cast<uint32_t>(wParam))) {
                guiCalls_->onKey(*event);
                return 0;
            }
        } else {
            guiCalls_->onHiddenPress();
        }
        return std::nullopt;
    case Platform::MessageChar:
        if (guiCalls_ == nullptr) {
            return std::nullopt;
        }
        if (isFullyVisible()) {
            if (const auto event = translateChar(static_cast<uint32_t>(wParam))) {
                guiCalls_->onKey(*event);
            }
            // Answered even if no key came out, as with the first half of a surrogate pair.
            return 0;
        }
        guiCalls_->onHiddenPress();
        return std::nullopt;
    case MessageRunTasks:
        runTasks();
        return 0;
    default:
        return std::nullopt;
    }
}

void EventDispatcher::onButtonDown(int32_t x, int32_t y)
{
    // A click does not give a child window the focus by itself. The capture makes the release
    // arrive here even if the button goes up outside the window.
    Platform::setFocus(window_->get());
    Platform::setCapture(window_->get());
    ++clickCount_;
    if (guiCalls_ != nullptr) {
        if (isFullyVisible()) {
            guiCalls_->onMousePressed(x, y, clickCount_);
        } else {
            guiCalls_->onHiddenPress();
        }
    }
    // The first press of a run opens it; the run ends when the timer fires.
    if (!clickTimer_->isRunning()) {
        clickTimer_->start(static_cast<double>(Platform::getDoubleClickTime()),
                           SecurityApi::makeCallback<EventDispatcher, SecurityApi::NullType>(
                               this, &EventDispatcher::resetClickCount));
    }
}

void EventDispatcher::resetClickCount()
{
    if (clickCount_ > 0) {
        clickCount_ = 0;
    }
}

// Given to the timer factory in the constructor, so that timer work can end with the same
// afterEvent call as a window message.
void EventDispatcher::afterTimer()
{
    if (guiCalls_ != nullptr) {
        guiCalls_->afterEvent();
    }
}

void EventDispatcher::paint()
{
    // Repaint requests merge: each posts a paint message, and the first one
    // paints what all of them asked for.
    Platform::DeviceRect update;
    // Asked before beginPaint, which marks the area as painted and would leave nothing to ask for.
    if (!Platform::getUpdateRect(window_->get(), update)) {
        return;
    }
    // Without a dialog the size is 0, and the size test below then returns before guiCalls_ is
    // used.
    const int32_t width = guiCalls_ != nullptr ? guiCalls_->getWidth() : 0;
    const int32_t height = guiCalls_ != nullptr ? guiCalls_->getHeight() : 0;
    Platform::PaintInfo info;
    // Called even if there turns out to be nothing to draw: an area never marked as painted would
    // make the system send paint messages without end.
    Platform::DeviceContext* deviceContext = Platform::beginPaint(window_->get(), info);
    if (deviceContext == nullptr) {
        SecurityApi::raise<SecurityApi::SimpleException>(
            kSource, "Error in BeginPaint (errorCode=" +
                         std::to_string(Platform::getLastWindowError()) + ")");
    }
    // Ends the painting on every way out, the early return and exceptions included. Locals are
    // destroyed in reverse order, so the drawing contexts made below are released before it.
    struct PaintEnd {
        Platform::WindowHandle window;
        const Platform::PaintInfo& info;
        ~PaintEnd() { Platform::endPaint(window, info); }
    } paintEnd{window_->get(), info};

    if (width <= 0 || height <= 0) {
        return;
    }
    const auto target = SecurityApi::makeHeapObject<DrawingContext>(nullptr, deviceContext);
    const auto offscreen =
        SecurityApi::makeHeapObject<OffscreenDrawingContext>(target, width, height);
    const auto drawer = SecurityApi::makeHeapObject<GuiDrawer>(
        SecurityApi::makeHeapObject<GuiDrawerImpl>(offscreen));
    guiCalls_->paint(0, 0, width, height, *drawer);
    // The copy is the only step that touches the screen. If the dialog throws while drawing, it is
    // not reached and no half-drawn picture is shown.
    offscreen->copyToTarget();
}

} // namespace ZeroradaRudazazUdozar
