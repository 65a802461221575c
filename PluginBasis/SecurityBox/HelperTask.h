#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"

#include <cstdint>
#include <exception>
#include <optional>

namespace ZeroradaRudazazUdozar {

// A piece of work for the helper thread. The task keeps its own result;
// the invoker only runs it and waits.
class HelperTask : public SecurityApi::HeapObject {
public:
    ~HelperTask() override;

    // Does the work, on the helper thread.
    virtual void run() = 0;
    // Asks the task to give up, from the waiting thread while run() may
    // still be busy on the helper thread with that id; the base does
    // nothing.
    virtual void stop(uint32_t helperThreadId);

    // The dialog's thread, set by the helper thread before run().
    void setGuiThreadId(std::optional<uint32_t> id);
    std::optional<uint32_t> getGuiThreadId() const;
    // Whether the task's work has ended, successfully or not.
    bool isDone() const;

    // What run() let escape instead of keeping it; the helper thread hands
    // it over so the waiting caller gets it instead of an empty result.
    void setEscapedFailure(std::exception_ptr failure);
    std::exception_ptr getEscapedFailure() const;

protected:
    HelperTask();

    void setDone();
    const SecurityApi::HeapObjectPtr<SecurityApi::Mutex>& getMonitor() const noexcept
    {
        return monitor_;
    }

private:
    std::optional<uint32_t> guiThreadId_;
    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> monitor_;
    bool done_ = false;
    std::exception_ptr escapedFailure_;
};

} // namespace ZeroradaRudazazUdozar
