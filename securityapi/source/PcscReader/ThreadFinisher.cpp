#include "PcscReader/ThreadFinisher.h"

#include "Common/Media/Callback.h"
#include "Common/Threads/Mutex.h"
#include "Common/Threads/MutexLock.h"

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include <pthread.h>

namespace SecurityApi {

namespace {

struct Entry {
    HeapObjectPtr<Thread> thread;
    HeapObjectPtr<ThreadFinisher::Context> context;
};

// How long the end of the process waits for the threads it was handed (a
// card reader told to stop just before) to end and be joined. A thread left
// running goes on beside the exit handlers, on objects they destroy.
constexpr uint32_t kExitWaitMilliseconds = 2000;

// The record left behind at process exit beside threads that still run
// stays reachable from here, so leak checkers do not report it.
ThreadFinisher::Impl* volatile keptAtExit = nullptr;

// The newest record a child of fork() inherited (older ones hang from it),
// kept reachable in the same way.
ThreadFinisher::Impl* volatile lastInherited = nullptr;

} // namespace

class FinisherThread final : public Thread {
public:
    FinisherThread() : monitor_(Mutex::create()) {}

    // False when this finisher thread has already left its loop.
    bool add(const HeapObjectPtr<Thread>& thread,
             const HeapObjectPtr<ThreadFinisher::Context>& context)
    {
        {
            MutexLock lock(monitor_);
            if (ended_) {
                return false;
            }
            running_.push_back({thread, context});
        }
        // Registered outside the monitor: the ending thread calls back under
        // its own callback lock and then takes this monitor. A thread whose
        // run already returned would never call back, so it is moved on here.
        const bool registered = thread->addFinishedCallbackUnlessEnded(
            makeCallback<FinisherThread, Thread*>(this, &FinisherThread::onThreadFinished));
        if (!registered) {
            onThreadFinished(thread.get());
        }
        return true;
    }

    void onThreadFinished(Thread* thread)
    {
        if (thread == nullptr) {
            return;
        }
        MutexLock lock(monitor_);
        for (auto it = running_.begin(); it != running_.end(); ++it) {
            if (it->thread.get() == thread) {
                finished_.push_back(std::move(*it));
                running_.erase(it);
                monitor_->notify();
                return;
            }
        }
    }

    bool hasEnded()
    {
        MutexLock lock(monitor_);
        return ended_;
    }

    // Waits up to the given time for the loop to return, which it does once
    // every thread it was handed has ended and been joined; true if it has.
    bool waitForLoopEnd(uint32_t milliseconds)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        MutexLock lock(endMonitor_);
        while (!loopEnded_) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                return false;
            }
            // Rounded up: the wait never ends before the limit.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
            endMonitor_->waitFor(static_cast<uint32_t>(left.count()));
        }
        return true;
    }

    // Gives up every thread at process exit, finished ones first; the
    // finisher thread itself goes first so that it joins nothing more.
    void terminateAll()
    {
        MutexLock lock(monitor_);
        terminateQuietly(*this);
        ended_ = true;
        for (Entry& entry : finished_) {
            terminateQuietly(*entry.thread);
        }
        for (Entry& entry : running_) {
            terminateQuietly(*entry.thread);
        }
    }

protected:
    void run() override
    {
        for (;;) {
            std::vector<Entry> local;
            {
                MutexLock lock(monitor_);
                while (finished_.empty() && !ended_) {
                    monitor_->wait();
                }
                local.swap(finished_);
            }
            for (Entry& entry : local) {
                try {
                    entry.thread->join();
                } catch (...) {
                }
            }
            local.clear();
            {
                MutexLock lock(monitor_);
                if (!(finished_.empty() && running_.empty()) && !ended_) {
                    continue;
                }
                ended_ = true;
            }
            // A monitor of its own: the one above wakes a single waiter,
            // which must stay the loop.
            MutexLock lock(endMonitor_, MutexLock::NotifyOnRelease);
            loopEnded_ = true;
            return;
        }
    }

private:
    static void terminateQuietly(Thread& thread)
    {
        try {
            thread.terminate();
        } catch (...) {
        }
    }

    HeapObjectPtr<Mutex> monitor_;
    HeapObjectPtr<Mutex> endMonitor_ = Mutex::create();
    bool ended_ = false;
    bool loopEnded_ = false; // guarded by endMonitor_
    std::vector<Entry> running_;
    std::vector<Entry> finished_;
};

class ThreadFinisher::Impl {
public:
    HeapObjectPtr<Mutex> lock = Mutex::create();
    HeapObjectPtr<FinisherThread> thread;
    // Set on a record a child of fork() inherited: the one inherited before.
    Impl* olderInherited = nullptr;
};

namespace {
// The one finisher of the process.
ThreadFinisher processFinisher;
ThreadFinisher::Impl* processImpl = nullptr;
} // namespace

ThreadFinisher::ThreadFinisher() : impl_(std::make_unique<Impl>())
{
    processImpl = impl_.get();
    pthread_atfork(nullptr, nullptr, &ThreadFinisher::forgetParentThreads);
}

// A child of fork() has only the forking thread. The inherited record names
// the parent's finisher and worker threads, whose system threads are gone
// here (a join would wait forever or, once the C library reuses the thread
// record, for an unrelated thread) and whose lock another thread may have
// held at the fork. The child starts with a fresh record; the old one is
// neither joined, terminated nor freed.
void ThreadFinisher::forgetParentThreads()
{
    if (processImpl == nullptr) {
        return;
    }
    Impl* inherited = processFinisher.impl_.release();
    inherited->olderInherited = lastInherited;
    lastInherited = inherited;
    processFinisher.impl_ = std::make_unique<Impl>();
    processImpl = processFinisher.impl_.get();
}

ThreadFinisher::~ThreadFinisher()
{
    Impl* impl = impl_.get();
    bool keep = false;
    {
        MutexLock lock(impl->lock);
        if (impl->thread) {
            if (impl->thread->hasEnded() || impl->thread->waitForLoopEnd(kExitWaitMilliseconds)) {
                impl->thread->join();
            } else {
                impl->thread->terminateAll();
                keep = true;
            }
        }
        processImpl = nullptr;
    }
    if (keep) {
        // Threads still running use the record; it must outlive them.
        keptAtExit = impl_.release();
    }
}

void ThreadFinisher::finish(const HeapObjectPtr<Thread>& thread,
                            const HeapObjectPtr<Context>& context)
{
    Impl* impl = processImpl;
    if (impl == nullptr || !thread) {
        return;
    }
    MutexLock lock(impl->lock);
    if (impl->thread && impl->thread->hasEnded()) {
        impl->thread->join();
        impl->thread = nullptr;
    }
    for (;;) {
        if (!impl->thread) {
            impl->thread = makeHeapObject<FinisherThread>();
            impl->thread->start();
        }
        if (impl->thread->add(thread, context)) {
            return;
        }
        // It left its loop after the look above: replaced like an ended one.
        impl->thread->join();
        impl->thread = nullptr;
    }
}

} // namespace SecurityApi
