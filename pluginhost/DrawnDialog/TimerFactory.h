#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/Task.h"
#include "Timer.h"
#include "WinHandle.h"

namespace ZeroradaRudazazUdozar {

// Makes the timers of one dialog: on its window, armed through its task
// queue, each firing followed by the after-fire callback (the dialog's
// after-event work).
class TimerFactory : public SecurityApi::HeapObject {
public:
    // Without a window or a task poster its timers never fire.
    TimerFactory(SecurityApi::HeapObjectPtr<WinHandle> window, TaskPoster taskPoster,
                 Timer::Action afterFire);
    ~TimerFactory() override;

    SecurityApi::HeapObjectPtr<Timer> createTimer() const;

private:
    SecurityApi::HeapObjectPtr<WinHandle> window_;
    TaskPoster taskPoster_;
    Timer::Action afterFire_;
};

} // namespace ZeroradaRudazazUdozar
