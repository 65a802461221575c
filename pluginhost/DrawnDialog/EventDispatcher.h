#pragma once

#include "BrowserCallbacksWrapper.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"
#include "Core/BrowserCallbacks.h"
#include "Core/InputParameters.h"
#include "Dialog/Clipboard.h"
#include "Dialog/GuiOperationFactory.h"
#include "Dialog/Task.h"
#include "EventDispatcherGui.h"
#include "GuiKeyEvent.h"
#include "GuiTextDrawerImplFactory.h"
#include "Timer.h"
#include "TimerFactory.h"
#include "WinHandle.h"
#include "platform/SystemDialogs.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace ZeroradaRudazazUdozar {

// The window layer of a drawn dialog in a browser's window. It covers the
// window the browser gave the plug-in with a child window of its own, makes
// the dialog on it and turns every message of that window into calls on the
// dialog: paint, keys, mouse, wheel, focus and size. It also runs the task
// queue through which other threads get work done on the window thread:
// the queue runs when its message (MessageRunTasks) arrives and after every
// other message of the child window.
class EventDispatcher : public SecurityApi::HeapObject {
public:
    // The message that tells the window thread to run the queue.
    static constexpr uint32_t MessageRunTasks = Platform::MessageUser + 1;
    static constexpr char16_t WindowClassName[] = u"ZantrelSignPluginControl";
    // On the browser's window and on the child window: the dispatcher.
    static constexpr char InstanceProperty[] = "ZantrelSign_instance";

    // What the dialog is made of, as the dispatcher prepares it.
    struct GuiParts {
        SecurityApi::HeapObjectPtr<InputParameters> inputParameters;
        SecurityApi::HeapObjectPtr<Clipboard> clipboard;
        SecurityApi::HeapObjectPtr<TimerFactory> timerFactory;
        SecurityApi::HeapObjectPtr<GuiTextDrawerImplFactory> textDrawerFactory;
        SecurityApi::HeapObjectPtr<GuiOperationFactory> operationFactory;
        // Hands a task to the window thread.
        TaskPoster taskSubmitter;
        // Has the window repainted whole; any thread.
        Task::Body paintRequest;
    };
    // Makes the dialog; the object it answers must implement
    // EventDispatcherGui.
    using GuiMaker = std::function<SecurityApi::HeapObjectPtr<SecurityApi::HeapObject>(GuiParts)>;

    // On the window the browser gave the plug-in (not owned), with the
    // host's own HTTP services and the system dialogs of the run.
    EventDispatcher(Platform::WindowHandle parentWindow,
                    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                    BrowserCallbacks::HttpGetService httpGet,
                    BrowserCallbacks::HttpPostService httpPost,
                    BrowserCallbacks::HttpPostXmlService httpPostXml,
                    std::shared_ptr<Platform::SystemDialogs> dialogs, const GuiMaker& makeGui);
    // Unhooks both windows first; tasks still queued are released without
    // running.
    ~EventDispatcher() override;

    // The dialog, for the mode object.
    const SecurityApi::HeapObjectPtr<SecurityApi::HeapObject>& getGui() const noexcept
    {
        return gui_;
    }
    // The host's services as the mode is to use them.
    const SecurityApi::HeapObjectPtr<BrowserCallbacksWrapper>& getBrowserCallbacks() const noexcept
    {
        return browserCallbacks_;
    }
    const SecurityApi::HeapObjectPtr<WinHandle>& getWindow() const noexcept { return window_; }
    const SecurityApi::HeapObjectPtr<WinHandle>& getParentWindow() const noexcept
    {
        return parentWindow_;
    }
    // The child window at (0, 0) with that size, shown.
    void setWindowPos(int32_t width, int32_t height);

    // Any thread: appends the task and wakes the window thread.
    void postTask(SecurityApi::HeapObjectPtr<Task> task);
    // Window thread: runs the queue until it is empty, in one batch; tasks
    // queued meanwhile, by the batch or another thread, run in it too. The
    // queue is not locked while a task runs. A task that throws ends the
    // batch, leaving the rest queued.
    void runTasks();
    // Any thread: through the task poster, which drops the task once the
    // dispatcher is gone.
    void submitTask(SecurityApi::HeapObjectPtr<Task> task);
    // Any thread: has the window repainted whole, from the window thread.
    void requestPaint();
    // Window thread.
    void invalidateWindow();
    // Bound weakly to postTask.
    const TaskPoster& getTaskPoster() const noexcept { return taskPoster_; }

    // Whether the child window can be seen whole now; input is refused
    // while it cannot.
    bool isFullyVisible() const;

    // The dialog's key for a key going down, by the modifiers' state when
    // the message left the queue; none for keys the dialog does not take.
    static std::optional<GuiKeyEvent> translateKeyDown(uint32_t virtualKey);
    // The dialog's key for one UTF-16 unit of a typed character. A pair
    // above U+FFFF arrives as two units: the high one is kept and the pair
    // goes out as one text; a unit of a pair without its partner is dropped.
    std::optional<GuiKeyEvent> translateChar(uint32_t character);

    static intptr_t windowProc(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam);
    static intptr_t parentWindowProc(Platform::WindowHandle window, uint32_t message,
                                     uintptr_t wParam, intptr_t lParam);

private:
    intptr_t handleMessage(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam);
    std::optional<intptr_t> handleParentMessage(Platform::WindowHandle window, uint32_t message,
                                                uintptr_t wParam, intptr_t lParam);
    std::optional<intptr_t> dispatch(Platform::WindowHandle window, uint32_t message,
                                     uintptr_t wParam, intptr_t lParam);
    intptr_t callPrevious(const SecurityApi::HeapObjectPtr<WinHandle>& handle,
                          Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                          intptr_t lParam) const;
    void paint();
    void onButtonDown(int32_t x, int32_t y);
    void resetClickCount();
    void afterTimer();

    SecurityApi::HeapObjectPtr<WinHandle> parentWindow_;
    SecurityApi::HeapObjectPtr<WinHandle> window_;
    bool mouseInside_ = false;
    int32_t clickCount_ = 0;
    // The high unit of a pair whose low unit has not come yet; 0 for none.
    char16_t pendingHighSurrogate_ = 0;
    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> taskLock_;
    std::deque<SecurityApi::HeapObjectPtr<Task>> tasks_;
    SecurityApi::HeapObjectPtr<Clipboard> clipboard_;
    SecurityApi::HeapObjectPtr<TimerFactory> timerFactory_;
    SecurityApi::HeapObjectPtr<SecurityApi::HeapObject> gui_;
    EventDispatcherGui* guiCalls_ = nullptr;
    TaskPoster taskPoster_;
    SecurityApi::HeapObjectPtr<BrowserCallbacksWrapper> browserCallbacks_;
    SecurityApi::HeapObjectPtr<Timer> clickTimer_;
};

} // namespace ZeroradaRudazazUdozar
