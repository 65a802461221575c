/*
 * Makes one signature on a helper thread while another thread may be closing the windows that the
 * key provider opens there. run() joins the helper thread's input to the dialog thread's, lets the
 * provider sign and keeps the signature or a failure, which getSignature() returns or throws.
 * stop() works through the helper thread's windows until the task is done or a pass finds no new
 * one. The two meet in the done flag, which stop() reads under the task's monitor before it
 * enumerates.
 */
#include "SecurityBox/WinCryptHelperTask.h"

#include "Common/Threads/MutexLock.h"
#include "Common/Threads/Thread.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr uint32_t kStopPassIntervalMs = 50;

std::string hex32(uintptr_t value)
{
    // The text is padded to at least eight digits, so 0x10000 becomes 0x00010000; even a 64-bit
    // value needs only 19 of the 24 bytes, terminator included.
    char text[24];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
    return text;
}

} // namespace

WinCryptHelperTask::WinCryptHelperTask(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
                                       SecurityApi::HeapObjectPtr<WinCryptoProvider> provider,
                                       bool isHashValue, const SecurityApi::ByteArray& data,
                                       const SignatureParameters& params)
    : logger_(std::move(logger)), provider_(std::move(provider)), isHashValue_(isHashValue),
      data_(data), params_(params)
{
}

SecurityApi::HeapObjectPtr<WinCryptHelperTask>
WinCryptHelperTask::make(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
                         SecurityApi::HeapObjectPtr<WinCryptoProvider> provider, bool isHashValue,
                         const SecurityApi::ByteArray& data, const SignatureParameters& params)
{
    return SecurityApi::HeapObjectPtr<WinCryptHelperTask>(
        new WinCryptHelperTask(std::move(logger), std::move(provider), isHashValue, data, params));
}

WinCryptHelperTask::~WinCryptHelperTask() = default;

void WinCryptHelperTask::debug(const std::string& text) const
{
    if (logger_) {
        logger_->debug(text);
    }
}

void WinCryptHelperTask::run()
{
    attachInput();
    try {
        signature_ = isHashValue_ ? provider_->signHash(data_, params_)
                                  : provider_->signData(data_, params_);
    } catch (const WinCertException& e) {
        // The detach names the current thread, so it has to happen here, on the thread that
        // attached, on each way out of run().
        detachInput();
        certError_ = e;
        return;
    } catch (const SecurityApi::PasswordAbortException& e) {
        detachInput();
        passwordAbort_ = e;
        return;
    } catch (...) {
        detachInput();
        throw;
    }
    detachInput();
}

void WinCryptHelperTask::attachInput()
{
    const std::optional<uint32_t> target = getGuiThreadId();
    if (!target) {
        return;
    }
    const bool rc = Platform::attachThreadInput(Platform::currentThreadId(), *target, true);
    debug("attachThread rc=" + std::to_string(rc ? 1 : 0));
}

void WinCryptHelperTask::detachInput()
{
    // Done is set before the look for a dialog thread, so that a task without one is marked as
    // well.
    setDone();
    const std::optional<uint32_t> target = getGuiThreadId();
    if (!target) {
        return;
    }
    const bool rc = Platform::attachThreadInput(Platform::currentThreadId(), *target, false);
    debug("detachThread rc=" + std::to_string(rc ? 1 : 0));
}

void WinCryptHelperTask::stop(uint32_t helperThreadId)
{
    // With a hidden window A and a visible B, the first pass records A, the second skips A and
    // closes B, and the third finds nothing new and returns.
    closedWindows_.clear();
    for (;;) {
        const size_t before = closedWindows_.size();
        {
            const SecurityApi::MutexLock lock(getMonitor());
            if (!isDone()) {
                Platform::enumThreadWindows(helperThreadId, [this](Platform::WindowHandle window) {
                    return considerWindow(window);
                });
            }
        }
        if (closedWindows_.size() == before) {
            return;
        }
        SecurityApi::Thread::sleep(kStopPassIntervalMs);
        if (isDone()) {
            return;
        }
    }
}

bool WinCryptHelperTask::considerWindow(Platform::WindowHandle window)
{
    if (std::find(closedWindows_.begin(), closedWindows_.end(), window) != closedWindows_.end()) {
        return true;
    }
    debug("considering WM_CLOSE for " + hex32(reinterpret_cast<uintptr_t>(window)));
    Platform::WindowInfo info;
    Platform::getWindowInfo(window, info);
    debug("window style   " + hex32(info.style));
    debug("window exstyle " + hex32(info.exStyle));
    debug("window status  " + hex32(info.status));
    if ((info.style & Platform::WindowStyleVisible) != 0) {
        Platform::sendMessage(window, Platform::MessageClose, 0, 0);
        debug("sending WM_CLOSE finished.");
    } else {
        debug("not sending WM_CLOSE because window is not visible.");
    }
    // Hidden windows are recorded too; otherwise stop() would see no growth and return before it
    // reached the windows behind them. Returning false ends the enumeration for this pass.
    closedWindows_.push_back(window);
    return false;
}

SecurityApi::ByteArray WinCryptHelperTask::getSignature() const
{
    // A kept failure is looked at first, because signature_ was never assigned in that case.
    if (certError_) {
        throw *certError_;
    }
    if (passwordAbort_) {
        throw *passwordAbort_;
    }
    return signature_;
}

} // namespace ZeroradaRudazazUdozar
