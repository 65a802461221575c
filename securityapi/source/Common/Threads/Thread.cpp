#include "Common/Threads/Thread.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Threads/MutexLock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cxxabi.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/Thread"};
} // namespace

// One start of a Thread: the system thread and what it shares with its
// starter. The starter, the Thread (until join or terminate) and the running
// system thread each hold a reference, so the record outlives whichever of
// them lets go first. The system thread is joined by join() or detached when
// the last reference goes.
class Thread::Handle final : public HeapObject {
public:
    explicit Handle(Thread* owner)
        : thread(owner), monitor(Mutex::create()), idMonitor(Mutex::create())
    {
    }
    ~Handle() override
    {
        if (created && !joined) {
            pthread_detach(systemThread);
        }
    }

    Thread* thread; // one reference, held for the system thread
    HeapObjectPtr<Mutex> monitor;
    HeapObjectPtr<Mutex> idMonitor; // guards id and idKnown
    std::atomic<uint8_t> running{1};
    // Set by terminate(): this start is given up and runs no callbacks.
    std::atomic<bool> abandoned{false};
    // Set once the body and the finishing step are done.
    std::atomic<bool> ended{false};
    pthread_t systemThread{};
    bool created = false;
    bool joined = false;
    uint32_t id = 0;
    bool idKnown = false;
};

Thread::Thread() : stateMonitor_(Mutex::create()), callbackMonitor_(Mutex::create()) {}

// Members go in reverse order: callbacks, callback monitor, abandoned handle
// and handle (the system thread is neither waited for nor stopped), state
// monitor.
Thread::~Thread() = default;

void Thread::start()
{
    MutexLock lock(stateMonitor_);
    if (handle_) {
        return;
    }
    if (abandoned_) {
        // The system thread of a terminated start cannot be stopped; a new
        // body would run beside it on the same object.
        if (!abandoned_->ended.load(std::memory_order_acquire)) {
            return;
        }
        abandoned_ = nullptr;
    }
    {
        MutexLock callbackLock(callbackMonitor_);
        bodyEnded_ = false;
    }
    addReference(); // for the system thread
    HeapObjectPtr<Handle> handle = makeHeapObject<Handle>(this);
    handle->addReference(); // for the system thread
    const int rc =
        pthread_create(&handle->systemThread, nullptr, &Thread::threadMain, handle.get());
    if (rc != 0) {
        handle->thread = nullptr;
        handle->dropReference();
        dropReference();
        raise<SimpleException>(kSource, "Error in _beginthread (rc=" + std::to_string(rc) + ")");
    }
    handle->created = true;

    // The system id is known only inside the new thread; it publishes it
    // before anything else, so this wait is short.
    {
        MutexLock idLock(handle->idMonitor);
        while (!handle->idKnown) {
            handle->idMonitor->wait();
        }
    }
    // A new system thread: an id cached from an earlier start no longer
    // names this thread.
    threadId_.reset();
    handle_ = std::move(handle);
}

void* Thread::threadMain(void* argument)
{
    HeapObjectPtr<Handle> handle(static_cast<Handle*>(argument)); // adopts the reference
    {
        MutexLock idLock(handle->idMonitor, MutexLock::NotifyOnRelease);
        handle->id = getCurrentThreadId();
        handle->idKnown = true;
    }

    Thread* thread = handle->thread;
    // Drops the system thread's reference however the body ends.
    struct Release {
        Handle& handle;
        ~Release()
        {
            Thread* thread = handle.thread;
            handle.thread = nullptr;
            handle.ended.store(true, std::memory_order_release);
            thread->dropReference();
        }
    } release{*handle};

    bool returned = false;
    try {
        thread->run();
        returned = true;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        // A failing body ends its thread quietly, without callbacks.
    }
    if (returned && !handle->abandoned) {
        try {
            thread->finish(*handle);
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
        }
    }
    if (!returned || handle->abandoned) {
        MutexLock callbackLock(thread->callbackMonitor_);
        thread->bodyEnded_ = true;
    }
    return nullptr;
}

void Thread::finish(Handle& handle)
{
    MutexLock handleLock(handle.monitor, MutexLock::NotifyOnRelease);
    {
        MutexLock callbackLock(callbackMonitor_);
        for (uint32_t i = 0; i < finishedCallbacks_.getCount(); ++i) {
            if (handle.abandoned) {
                break;
            }
            // A copy: a callback may add another one and move the list.
            const HeapObjectPtr<FinishedCallback> callback = finishedCallbacks_[i];
            if (callback) {
                callback->invoke(this);
            }
        }
        bodyEnded_ = true;
    }
    handle.running = 0;
}

void Thread::join()
{
    HeapObjectPtr<Handle> handle;
    {
        MutexLock lock(stateMonitor_);
        handle = std::move(handle_);
    }
    if (!handle) {
        return;
    }
    // Waited for outside the state monitor, so that terminate() and
    // getThreadId() stay usable meanwhile.
    // A thread cannot wait for its own end; refused before the system is asked.
    const int rc = pthread_equal(handle->systemThread, pthread_self())
                       ? EDEADLK
                       : pthread_join(handle->systemThread, nullptr);
    if (rc != 0) {
        raise<SimpleException>(kSource,
                               "Error in WaitForSingleObject (rc=" + std::to_string(rc) + ")");
    }
    handle->joined = true;
}

void Thread::terminate()
{
    MutexLock lock(stateMonitor_);
    if (!handle_) {
        return;
    }
    handle_->abandoned = true;
    abandoned_ = std::move(handle_);
}

std::optional<uint32_t> Thread::getThreadId()
{
    MutexLock lock(stateMonitor_);
    if (!threadId_ && handle_) {
        threadId_ = handle_->id;
    }
    return threadId_;
}

void Thread::addFinishedCallback(const HeapObjectPtr<FinishedCallback>& callback)
{
    MutexLock lock(callbackMonitor_);
    finishedCallbacks_.add(callback);
}

bool Thread::addFinishedCallbackUnlessEnded(const HeapObjectPtr<FinishedCallback>& callback)
{
    MutexLock lock(callbackMonitor_);
    if (bodyEnded_) {
        return false;
    }
    finishedCallbacks_.add(callback);
    return true;
}

uint32_t Thread::getCurrentThreadId()
{
    return static_cast<uint32_t>(gettid());
}

void Thread::sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace SecurityApi
