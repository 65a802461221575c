/*
 * Holds the state that a helper thread and its waiting caller share about one piece of work: the
 * dialog's thread, the end of the work and an escaped exception. Each access takes the task's
 * mutex, and the getters return copies, so no lock is held once they return.
 */
#include "SecurityBox/HelperTask.h"

#include "Common/Threads/MutexLock.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

HelperTask::HelperTask() : monitor_(SecurityApi::Mutex::create()) {}

HelperTask::~HelperTask() = default;

void HelperTask::stop(uint32_t) {}

void HelperTask::setGuiThreadId(std::optional<uint32_t> id)
{
    const SecurityApi::MutexLock lock(monitor_);
    guiThreadId_ = id;
}

std::optional<uint32_t> HelperTask::getGuiThreadId() const
{
    const SecurityApi::MutexLock lock(monitor_);
    return guiThreadId_;
}

bool HelperTask::isDone() const
{
    const SecurityApi::MutexLock lock(monitor_);
    return done_;
}

// The base does not call this itself; a derived task has to report its own end.
void HelperTask::setDone()
{
    const SecurityApi::MutexLock lock(monitor_);
    done_ = true;
}

void HelperTask::setEscapedFailure(std::exception_ptr failure)
{
    const SecurityApi::MutexLock lock(monitor_);
    escapedFailure_ = std::move(failure);
}

// Null means that no failure was handed over.
std::exception_ptr HelperTask::getEscapedFailure() const
{
    const SecurityApi::MutexLock lock(monitor_);
    return escapedFailure_;
}

} // namespace ZeroradaRudazazUdozar
