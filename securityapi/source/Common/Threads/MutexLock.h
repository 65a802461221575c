#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"

#include <cstdint>

namespace SecurityApi {

// Scoped lock on a Mutex. Holds its own reference to the monitor for as long
// as it holds the lock. Mode 1 notifies one waiter on release, while the lock
// is still held; mode 0 is the plain lock.
class MutexLock {
public:
    static constexpr int32_t Plain = 0;
    static constexpr int32_t NotifyOnRelease = 1;

    explicit MutexLock(HeapObjectPtr<Mutex> mutex, int32_t mode = Plain);
    ~MutexLock();

    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    HeapObjectPtr<Mutex> mutex_;
    bool notifyOnRelease_;
};

} // namespace SecurityApi
