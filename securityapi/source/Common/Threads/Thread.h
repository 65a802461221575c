#pragma once

#include "Common/Media/Callback.h"
#include "Common/Objects/HeapArray.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"

#include <cstdint>
#include <optional>

namespace SecurityApi {

// Counted base of every thread the system starts. A subclass supplies run();
// the base starts the system thread, joins or abandons it and calls the
// finished callbacks, in the order they were added, once run() has returned
// normally. The running system thread keeps the object alive through its own
// reference until run() and the callbacks are done.
class Thread : public HeapObject {
public:
    using FinishedCallback = Callback<Thread*>;
    class Handle;

    Thread();
    ~Thread() override;

    // Starts a system thread running run(); does nothing while a handle
    // exists (the thread was started and neither joined nor terminated) and
    // while a terminated body still runs, so that no two bodies ever run on
    // one object.
    void start();
    // Waits without time-out until the started thread ends; returns at once
    // when there is no handle. Must not be called from run() or from a
    // finished callback of the same thread.
    void join();
    // Gives up the running thread without waiting for it: the handle is
    // dropped and no finished callback runs for this start. The system
    // thread cannot be killed safely, so it is detached and run() goes on
    // to its end on its own; once it has ended, start() may start a new one.
    void terminate();
    // The system id of the started thread; empty while it was never started.
    std::optional<uint32_t> getThreadId();
    // Appended to the list; called on the ending thread with this thread.
    void addFinishedCallback(const HeapObjectPtr<FinishedCallback>& callback);
    // As addFinishedCallback, but in one step with the question whether the
    // current start's callbacks already ran (or its body already ended
    // without them): then nothing is added and the answer is false, and the
    // caller knows the callback would never come.
    bool addFinishedCallbackUnlessEnded(const HeapObjectPtr<FinishedCallback>& callback);

    static uint32_t getCurrentThreadId();
    static void sleep(uint32_t milliseconds);

protected:
    virtual void run() = 0;

private:
    static void* threadMain(void* argument);
    void finish(Handle& handle);

    HeapObjectPtr<Mutex> stateMonitor_;
    HeapObjectPtr<Handle> handle_;
    // The start given up by terminate() until start() sees its body ended.
    HeapObjectPtr<Handle> abandoned_;
    std::optional<uint32_t> threadId_;
    HeapObjectPtr<Mutex> callbackMonitor_;
    HeapArrayStorage<HeapObjectPtr<FinishedCallback>> finishedCallbacks_;
    // The current start's body and callbacks are done; guarded by
    // callbackMonitor_.
    bool bodyEnded_ = false;
};

} // namespace SecurityApi
