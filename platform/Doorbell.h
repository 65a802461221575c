#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace Platform {

// A latched wake-up for the one thread that waits on it at a time: ring()
// wakes that thread, or, while none waits, makes the next wait return at
// once. It carries no news of its own; the woken thread looks at what it
// waits for under its own lock after every return, and a ring given while a
// wait returns may be taken by that wait.
//
// A condition variable would do the same with a mutex around both sides,
// but the woken thread then takes that mutex again, and glibc marks it
// contended when it does: every wake-up costs a further system call on its
// release. The bell is a word the kernel's futex sleeps on; a ring costs a
// system call only while the thread sleeps.
class Doorbell {
public:
    Doorbell() = default;
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    void ring() noexcept;
    // Until rung.
    void wait() noexcept;
    // Until rung or the steady clock reaches the time; false when the time
    // came first.
    bool waitUntil(std::chrono::steady_clock::time_point until) noexcept;

private:
    enum : uint32_t { Quiet = 0, Rung = 1, Sleeping = 2 };
    // Sleeping only while the waiter is in the kernel's wait or about to
    // enter it, so ring() knows when to wake it.
    std::atomic<uint32_t> state_{Quiet};
};

} // namespace Platform
