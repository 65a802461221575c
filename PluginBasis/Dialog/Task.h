#pragma once

#include "Common/Media/Callback.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"

namespace ZeroradaRudazazUdozar {

// A counted unit of work that a dialog hands to its task runner: the native
// host's runner runs it at once on the calling thread, a drawn dialog's
// runner on the thread of its window.
class Task : public SecurityApi::HeapObject {
public:
    using Body = SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>>;

    ~Task() override;

    virtual void run() = 0;

    class Impl0;
    // A task that invokes the parameterless callback (nothing when null).
    static SecurityApi::HeapObjectPtr<Task> create(Body body);
};

class Task::Impl0 : public Task {
public:
    explicit Impl0(Body body);

    void run() override;

private:
    Body body_;
};

} // namespace ZeroradaRudazazUdozar
