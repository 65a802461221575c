/*
 * Hands the same window, task poster and after-fire callback to each timer it makes, so the timers
 * share these three while each keeps its own lock and state.
 */
#include "TimerFactory.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

TimerFactory::TimerFactory(SecurityApi::HeapObjectPtr<WinHandle> window, TaskPoster taskPoster,
                           Timer::Action afterFire)
    : window_(std::move(window)), taskPoster_(std::move(taskPoster)),
      afterFire_(std::move(afterFire))
{
}

TimerFactory::~TimerFactory() = default;

SecurityApi::HeapObjectPtr<Timer> TimerFactory::createTimer() const
{
    return SecurityApi::makeHeapObject<Timer>(window_, taskPoster_, afterFire_);
}

} // namespace ZeroradaRudazazUdozar
