#pragma once

#include "Common/Media/Callback.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"

#include <utility>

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
    // A task that invokes a callback with its own copy of one argument.
    template <class T> class Impl1;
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

// Hands a task to the thread that runs a dialog's queue; once that queue is
// gone the task is dropped.
using TaskPoster =
    SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::HeapObjectPtr<Task>>>;

template <class T> class Task::Impl1 : public Task {
public:
    using Body = SecurityApi::HeapObjectPtr<SecurityApi::Callback<T>>;

    Impl1(Body body, T argument) : body_(std::move(body)), argument_(std::move(argument)) {}

    // The callback gets a copy, so a task that runs again (or a body that
    // moves from its argument) still has the argument it was made with.
    void run() override
    {
        const Body body = body_;
        if (body) {
            body->invoke(argument_);
        }
    }

    const T& getArgument() const noexcept { return argument_; }

private:
    Body body_;
    T argument_;
};

} // namespace ZeroradaRudazazUdozar
