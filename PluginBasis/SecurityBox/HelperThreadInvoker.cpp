#include "SecurityBox/HelperThreadInvoker.h"

#include "Common/MutexLock.h"

namespace ZeroradaRudazazUdozar {

HelperThreadInvoker::HelperThreadInvoker(std::optional<uint32_t> guiThreadId)
    : guiThreadId_(guiThreadId), monitor_(SecurityApi::Mutex::create())
{
}

HelperThreadInvoker::~HelperThreadInvoker() = default;

bool HelperThreadInvoker::isRunning() const
{
    const SecurityApi::MutexLock lock(monitor_);
    return running_;
}

bool HelperThreadInvoker::isTerminationRequested() const
{
    const SecurityApi::MutexLock lock(monitor_);
    return terminationRequested_;
}

} // namespace ZeroradaRudazazUdozar
