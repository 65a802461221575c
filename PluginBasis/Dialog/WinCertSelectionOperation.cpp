/*
 * Runs the certificate dialog as a modal operation and keeps the thumbprint of the choice. execute
 * calls select directly when the owner is visible and otherwise through runInForeground. The
 * thumbprint is shared with getResult under the monitor, and an empty one means that nothing was
 * chosen.
 */
#include "Dialog/WinCertSelectionOperation.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Threads/MutexLock.h"
#include "Dialog/WinCertStore.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {
constexpr SecurityApi::ErrorSource kSource{"PluginBasis/WinCertSelectionOperation"};
} // namespace

WinCertSelectionOperation::WinCertSelectionOperation(
    SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
    SecurityApi::HeapObjectPtr<WinHandle> owner, bool ownerVisible,
    std::shared_ptr<Platform::SystemDialogs> dialogs)
    : logger_(std::move(logger)), owner_(std::move(owner)), ownerVisible_(ownerVisible),
      dialogs_(std::move(dialogs))
{
}

std::string WinCertSelectionOperation::getResult() const
{
    SecurityApi::MutexLock lock(monitor());
    if (thumbprint_.empty()) {
        SecurityApi::raise<SecurityApi::UserBreakException>(
            kSource, "user cancelled WinCertSelectionOperation");
    }
    return thumbprint_;
}

void WinCertSelectionOperation::execute()
{
    if (ownerVisible_) {
        select();
    } else {
        runInForeground(*owner_, [this] { select(); });
    }
}

void WinCertSelectionOperation::select()
{
    const SecurityApi::HeapObjectPtr<WinCertStore> store = WinCertStore::create(logger_);
    const SecurityApi::HeapObjectPtr<WinCertContext> chosen =
        store->selectCertificate(*dialogs_, owner_ ? owner_->get() : nullptr);
    if (chosen) {
        // Computed before the monitor is taken, so the lock covers no more than the move. The
        // block's end releases it again before setSucceeded.
        std::string thumbprint = chosen->getSha1Thumbprint();
        SecurityApi::MutexLock lock(monitor());
        thumbprint_ = std::move(thumbprint);
    }
    // Reached without a choice too; the cancel then surfaces as the exception from getResult.
    setSucceeded();
}

} // namespace ZeroradaRudazazUdozar
