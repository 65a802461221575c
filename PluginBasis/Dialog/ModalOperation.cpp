/*
 * Carries the outcome of one dialog run from the thread that calls start() to the thread that
 * calls waitForCompletion(). The three setters all go through finish(), which stores the flags and
 * error text under monitor_ and then notifies; the waiter reads them under the same monitor and
 * turns a failure or an abort into an exception.
 */
#include "Dialog/ModalOperation.h"

#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Threads/MutexLock.h"

#include <exception>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSourceFile{"PluginBasis/ModalOperation"};

// Hides the owner again however the dialog step ends.
class OwnerHider {
public:
    explicit OwnerHider(Platform::WindowHandle window) : window_(window) {}
    ~OwnerHider() { Platform::showWindow(window_, Platform::ShowHide); }
    OwnerHider(const OwnerHider&) = delete;
    OwnerHider& operator=(const OwnerHider&) = delete;

private:
    Platform::WindowHandle window_;
};

} // namespace

ModalOperation::ModalOperation() : monitor_(SecurityApi::Mutex::create()) {}

ModalOperation::~ModalOperation() = default;

void ModalOperation::start(StepCallback before, StepCallback completion)
{
    {
        // This scope ends before execute(), so the monitor is not held by start() while the dialog
        // is open.
        SecurityApi::MutexLock lock(monitor_);
        completion_ = std::move(completion);
        if (before) {
            before->invoke();
        }
    }
    try {
        // A normal return records no outcome here, so execute() has to lead to one of the setters
        // or the waiter stays blocked.
        execute();
    } catch (const SecurityApi::BaseException& e) {
        setFailed(e.getMessage());
    } catch (const std::exception& e) {
        // Anything else would leave a waiter on another thread blocked for ever.
        setFailed(e.what());
    }
}

void ModalOperation::waitForCompletion()
{
    SecurityApi::MutexLock lock(monitor_);
    // Testing the flag in a loop covers an operation that finished before the wait began, and a
    // wake-up without an outcome.
    while (!finished_) {
        monitor_->wait();
    }
    if (failed_) {
        SecurityApi::raise<SecurityApi::SimpleException>(kSourceFile, errorText_);
    }
    if (aborted_) {
        SecurityApi::raise<SecurityApi::UserBreakException>(kSourceFile, "Operation aborted");
    }
}

void ModalOperation::setSucceeded()
{
    finish(false, false, std::string());
}

void ModalOperation::setFailed(const std::string& errorText)
{
    finish(true, false, errorText);
}

void ModalOperation::setAborted()
{
    finish(false, true, std::string());
}

void ModalOperation::finish(bool failed, bool aborted, const std::string& errorText)
{
    monitor_->lock();
    // The outcome is complete before the callback runs, so a throwing callback cannot lose it; the
    // handler still notifies and unlocks before passing the exception on.
    finished_ = true;
    failed_ = failed;
    aborted_ = aborted;
    errorText_ = errorText;
    if (completion_) {
        try {
            completion_->invoke();
        } catch (...) {
            monitor_->notify();
            monitor_->unlock();
            throw;
        }
    }
    monitor_->notify();
    monitor_->unlock();
}

void ModalOperation::runInForeground(const WinHandle& owner, const std::function<void()>& step)
{
    const Platform::WindowHandle window = owner.get();
    Platform::showWindow(window, Platform::ShowNormal);
    Platform::switchToThisWindow(window, true);
    Platform::bringWindowToTop(window);
    // Created after the window is shown, so its destructor hides the window even when step()
    // throws.
    OwnerHider hider(window);
    step();
}

} // namespace ZeroradaRudazazUdozar
