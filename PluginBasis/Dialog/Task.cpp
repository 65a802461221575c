#include "Dialog/Task.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

Task::~Task() = default;

SecurityApi::HeapObjectPtr<Task> Task::create(Body body)
{
    return SecurityApi::makeHeapObject<Impl0>(std::move(body));
}

Task::Impl0::Impl0(Body body) : body_(std::move(body)) {}

void Task::Impl0::run()
{
    // The body may drop the task's last outside reference while it runs.
    const Body body = body_;
    if (body) {
        body->invoke();
    }
}

} // namespace ZeroradaRudazazUdozar
