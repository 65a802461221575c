#pragma once

#include "Common/Media/Callback.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"
#include "Dialog/Task.h"
#include "WinHandle.h"
#include "platform/WindowSystem.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// A one-shot or repeating timer of the dialog's window. Any thread may start
// or stop it; the window timer itself is always set on the window thread (at
// once when started there, else by a task handed to the dialog's queue), and
// the callback runs there too.
//
// The window timer's id is the object's address, so that the timer
// procedure needs no table of its own; it still finds the object through a
// weak lookup, so a timer released on another thread while its tick waits
// in the queue is never touched. A stop (or a new start) made while a
// firing or an arming is on its way wins: the callback of a stopped timer
// does not run afterwards, and a repeating timer stopped by its own
// callback stays stopped.
class Timer : public SecurityApi::HeapObject {
public:
    using Action = SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>>;

    // Without a window or a task poster the timer never fires.
    Timer(SecurityApi::HeapObjectPtr<WinHandle> window, TaskPoster taskPoster, Action afterFire);
    ~Timer() override;

    // Fires once, delay milliseconds after the window thread armed it; a
    // negative delay arms nothing.
    void start(double delay, Action callback);
    // Fires after delay, then every interval milliseconds until stopped.
    void startRepeating(double delay, double interval, Action callback);
    void stop();

    // A window timer is set for it.
    bool isActive() const;
    // Started and neither stopped nor done: armed, or its arming queued.
    bool isRunning() const;
    // The id of its window timer.
    uintptr_t getId() const noexcept { return reinterpret_cast<uintptr_t>(this); }

    // The timer procedure of every dialog timer.
    static void timerProc(Platform::WindowHandle window, uint32_t message, uintptr_t timerId,
                          uint32_t tickCount);

private:
    // The arming task's argument: the delay, and the start it belongs to.
    struct Arming {
        double milliseconds = -1.0;
        uint64_t generation = 0;
    };

    void begin(double delay, double interval, Action callback);
    void armQueued(Arming arming);
    // With lock_ held.
    void arm(double milliseconds);
    void stopLocked();
    void fire(Platform::WindowHandle window);

    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> lock_;
    bool active_ = false;
    double delay_ = -1.0;
    double interval_ = -1.0;
    SecurityApi::HeapObjectPtr<WinHandle> window_;
    TaskPoster taskPoster_;
    Action afterFire_;
    SecurityApi::HeapObjectPtr<Task> action_;
    // Counts starts and stops; an arming or a firing of an older one is
    // dropped.
    uint64_t generation_ = 0;
    bool armPending_ = false;
};

} // namespace ZeroradaRudazazUdozar
