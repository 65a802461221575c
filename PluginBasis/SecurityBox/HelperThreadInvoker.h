#pragma once

#include "Common/HeapObject.h"
#include "Common/HeapObjectPtr.h"
#include "Common/Mutex.h"
#include "Core/Logger.h"

#include <cstdint>
#include <optional>

namespace ZeroradaRudazazUdozar {

// Runs the certificate-store signing of a run on a helper thread, one task
// at a time, while the dialog's thread waits. Every dialog creates one,
// bound to the thread that created the dialog; the certificate-store
// security box is its only user.
//
// This holds the invoker's state: the dialog's thread, its monitor and the
// flags of a running task. The run protocol joins with the
// certificate-store security box.
class HelperThreadInvoker : public SecurityApi::HeapObject {
public:
    // No logger, a new monitor, no task running.
    explicit HelperThreadInvoker(std::optional<uint32_t> guiThreadId);
    ~HelperThreadInvoker() override;

    // The id of the thread that created the dialog; empty when not known.
    const std::optional<uint32_t>& getGuiThreadId() const noexcept { return guiThreadId_; }
    const SecurityApi::HeapObjectPtr<Logger>& getLogger() const noexcept { return logger_; }
    void setLogger(SecurityApi::HeapObjectPtr<Logger> logger) { logger_ = std::move(logger); }

    // Under the monitor.
    bool isRunning() const;
    bool isTerminationRequested() const;

private:
    SecurityApi::HeapObjectPtr<Logger> logger_;
    std::optional<uint32_t> guiThreadId_;
    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> monitor_;
    bool running_ = false;
    bool finished_ = false;
    bool terminationRequested_ = false;
};

} // namespace ZeroradaRudazazUdozar
