#pragma once

#include "Common/Media/Callback.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"
#include "WinHandle.h"

#include <functional>
#include <string>

namespace ZeroradaRudazazUdozar {

// One run of a system dialog (file choice, certificate choice, printing).
// The dialog implementation starts it on the thread that shows system
// dialogs and waits for it on the thread that needs the result; the
// outcome (succeeded, failed with a text, aborted) is kept under the
// operation's monitor.
class ModalOperation : public SecurityApi::HeapObject {
public:
    using StepCallback = SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>>;

    ~ModalOperation() override;

    // Keeps the completion callback and invokes the before-callback under
    // the monitor, then runs the dialog. A BaseException of the dialog
    // makes the operation failed with its message. Returns when the dialog
    // has returned. Either callback may be null.
    void start(StepCallback before, StepCallback completion);

    // Returns once the operation has finished and succeeded. Throws
    // SimpleException with the error text when it failed, and
    // UserBreakException "Operation aborted" when it was aborted.
    void waitForCompletion();

    // The three ways to finish; each wakes the waiter and invokes the
    // completion callback while it holds the monitor, so that callback must
    // not wait for the operation.
    void setSucceeded();
    void setFailed(const std::string& errorText);
    void setAborted();

protected:
    ModalOperation();

    // The dialog itself.
    virtual void execute() = 0;

    // Runs a dialog step with a hidden owner window in front: shown,
    // switched to and put on top for the step, hidden again afterwards.
    static void runInForeground(const WinHandle& owner, const std::function<void()>& step);

    const SecurityApi::HeapObjectPtr<SecurityApi::Mutex>& monitor() const noexcept
    {
        return monitor_;
    }

private:
    void finish(bool failed, bool aborted, const std::string& errorText);

    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> monitor_;
    bool finished_ = false;
    bool failed_ = false;
    bool aborted_ = false;
    std::string errorText_;
    StepCallback completion_;
};

} // namespace ZeroradaRudazazUdozar
