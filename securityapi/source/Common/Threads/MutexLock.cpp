/*
 * Takes the monitor's lock on construction and releases it on destruction, optionally notifying a
 * waiter first.
 */
#include "Common/Threads/MutexLock.h"

#include <utility>

namespace SecurityApi {

MutexLock::MutexLock(HeapObjectPtr<Mutex> mutex, int32_t mode)
    : mutex_(std::move(mutex)), notifyOnRelease_(mode == NotifyOnRelease)
{
    mutex_->lock();
}

MutexLock::~MutexLock()
{
    // notify requires the lock, so it must precede unlock.
    if (notifyOnRelease_) {
        mutex_->notify();
    }
    mutex_->unlock();
}

} // namespace SecurityApi
