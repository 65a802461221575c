#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"
#include "Core/Logger.h"
#include "SecurityBox/HelperTask.h"

#include <cstdint>
#include <optional>

namespace ZeroradaRudazazUdozar {

// Runs the certificate-store signing of a run on a helper thread, one task
// at a time, while the calling thread waits. Every dialog creates one,
// bound to the thread that created the dialog; the certificate-store
// security box is its only user.
class HelperThreadInvoker : public SecurityApi::HeapObject {
public:
    // How long a run waits for its helper thread after a termination
    // request before it abandons it.
    static constexpr uint32_t DefaultStopTimeoutMs = 10000;

    // No logger, a new monitor, no task running.
    explicit HelperThreadInvoker(std::optional<uint32_t> guiThreadId);
    ~HelperThreadInvoker() override;

    // Runs the task on a new helper thread and returns once that thread
    // has ended. SimpleException "helper thread already running" while
    // another task runs; PluginTerminationException "plugin termination
    // requested" when the plug-in was shut down before the task reported
    // its end. What the task let escape instead of keeping it is raised
    // again here.
    void invokeOnHelperThread(const SecurityApi::HeapObjectPtr<HelperTask>& task);
    // The finished signal, on the helper thread.
    void onHelperThreadFinished();
    // The plug-in is being shut down; stays set.
    void notifyAboutPluginTermination();

    // The id of the thread that created the dialog; empty when not known.
    const std::optional<uint32_t>& getGuiThreadId() const noexcept { return guiThreadId_; }
    const SecurityApi::HeapObjectPtr<Logger>& getLogger() const noexcept { return logger_; }
    void setLogger(SecurityApi::HeapObjectPtr<Logger> logger) { logger_ = std::move(logger); }
    // A helper thread that does not end within this time after a
    // termination request is abandoned instead of joined.
    void setStopTimeout(uint32_t milliseconds) { stopTimeoutMs_ = milliseconds; }

    // Under the monitor.
    bool isRunning() const;
    bool isTerminationRequested() const;

private:
    void debug(const std::string& text) const;

    SecurityApi::HeapObjectPtr<Logger> logger_;
    std::optional<uint32_t> guiThreadId_;
    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> monitor_;
    bool running_ = false;
    bool finished_ = false;
    bool terminationRequested_ = false;
    uint32_t stopTimeoutMs_ = DefaultStopTimeoutMs;
};

} // namespace ZeroradaRudazazUdozar
