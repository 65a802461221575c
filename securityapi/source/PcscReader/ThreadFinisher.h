#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Thread.h"

#include <memory>

namespace SecurityApi {

// Joins worker threads that their owners stopped, abandoned or no longer
// need, so that no owner ever blocks on a thread's end: one process-wide
// finisher thread joins each handed-over thread once its run has returned
// and then releases it with its context object.
class ThreadFinisher {
public:
    // Kept alive as long as the thread it was handed over with.
    class Context : public HeapObject {
    public:
        ~Context() override = default;
    };
    class Impl;

    // Returns at once; thread may already have ended.
    static void finish(const HeapObjectPtr<Thread>& thread,
                       const HeapObjectPtr<Context>& context = nullptr);

    ThreadFinisher();
    ~ThreadFinisher();
    ThreadFinisher(const ThreadFinisher&) = delete;
    ThreadFinisher& operator=(const ThreadFinisher&) = delete;

private:
    // Runs in the child of fork(): see ThreadFinisher.cpp.
    static void forgetParentThreads();

    std::unique_ptr<Impl> impl_;
};

} // namespace SecurityApi
