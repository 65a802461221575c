#pragma once

#include "Common/Media/Callback.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"
#include "Common/Threads/Thread.h"
#include "Core/Logger.h"
#include "Dialog/GuiButtonCallbackPtr.h"
#include "platform/Doorbell.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The thread on which every step of a drawn dialog's mode runs, one at a
// time, so that card and network work never blocks the window thread. It
// catches whatever a step throws, keeps the error text for the dialog and
// calls the step-done callback after each step; the dialog then hands over
// the next action.
class PluginWorkerThread : public SecurityApi::Thread {
public:
    using StepDone = SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>>;
    using ExceptionHandler = StepDone;

    explicit PluginWorkerThread(StepDone stepDone);
    // Stops the thread and waits for its end.
    ~PluginWorkerThread() override;

    // Replaces an action that waits and wakes the thread; an empty holder
    // clears the waiting one.
    void setAction(const GuiButtonCallbackPtr& action);
    // The next action; empty once stopped, even when one waits. One thread
    // waits at a time: the worker's own, or another once it has ended.
    GuiButtonCallbackPtr waitForAction();
    // The thread takes no further action; a running step ends first.
    void stop();
    bool hasError() const;
    // Clears the error and gives its text.
    std::string takeError();
    // Called inside the catch block of a failed step, with the worker lock
    // held, so that it can rethrow and examine the exception.
    void setExceptionHandler(ExceptionHandler handler);
    void setLogger(SecurityApi::HeapObjectPtr<Logger> logger);

    // Waits at most that long for run() to return; true when it has (or
    // the thread never started), and the thread is then joined.
    bool joinWithin(uint32_t milliseconds);
    // The process-wide number of this worker, from 1, for the trace: it
    // names the worker without showing where it lives in memory.
    uint32_t getSerialNumber() const noexcept { return serialNumber_; }

protected:
    void run() override;

private:
    void runStep();
    void keepError(const std::string& text);
    // Wakes the thread if it waits for an action; called with no lock held.
    void ring();

    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> lock_;
    bool running_ = true;
    bool hasError_ = false;
    std::string errorText_;
    StepDone stepDone_;
    GuiButtonCallbackPtr nextAction_;
    GuiButtonCallbackPtr currentAction_;
    ExceptionHandler exceptionHandler_;
    SecurityApi::HeapObjectPtr<Logger> logger_;
    // Guarded by lock_: run() has returned.
    bool ended_ = false;
    // What a waiting thread sleeps on between two looks at its state under
    // lock_. A wake-up through lock_ itself would come while the notifier
    // still holds lock_ (and often the dialog's lock), so the woken thread
    // would block again at once on what the notifier holds; the bell is rung
    // after every lock is released, and the thread runs straight on.
    Platform::Doorbell bell_;
    uint32_t serialNumber_;
};

} // namespace ZeroradaRudazazUdozar
