#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"

#include <cstdint>

namespace SecurityApi {

// The system's one synchronisation primitive: a monitor made of a lock and a
// condition. The lock is re-entrant for the thread that holds it. wait(),
// waitFor() and notify() require the caller to hold the lock.
//
// A notification behaves like an auto-reset event: notify() with nobody
// waiting is dropped; a notification releases exactly one waiter, and several
// notifications before that waiter runs count as one. A notification that
// meets a waiter that has just timed out stays pending and wakes the next
// waiter at once, so waiters test their condition again after every wake-up.
class Mutex : public HeapObject {
public:
    class Impl;

    // A new monitor; the only way to make one.
    static HeapObjectPtr<Mutex> create();

    ~Mutex() override = default;

    virtual void lock() = 0;
    virtual void unlock() = 0;
    // Releases the lock, at every nesting level the caller holds, until a
    // notification arrives; returns with the lock held at the same level.
    virtual void wait() = 0;
    // As wait(), but gives up after the time-out: true when notified, false
    // when the time ran out.
    virtual bool waitFor(uint32_t milliseconds) = 0;
    // Releases one waiting thread, which goes on once the lock is free;
    // does nothing when none waits.
    virtual void notify() = 0;

protected:
    Mutex() = default;
};

} // namespace SecurityApi
