/*
 * Wraps a working key provider and bends the result of hashing, signing or the raw operation
 * according to one fault chosen at construction. Calls that the fault does not concern go straight
 * to the inner provider. For the blocking fault, the signing thread, the window procedure and a
 * waiting test meet in one process-wide record guarded by a mutex and a condition variable.
 */
#include "support/FaultyKeyProvider.h"

#include "platform/SystemMessages.h"
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

namespace ZsTest {

namespace {

constexpr char16_t kWindowClass[] = u"ZsTestProviderPinWindow";

// The windows that got WM_CLOSE and whether a blocking one is shown; the
// window procedure has no other way to reach the waiting provider.
struct BlockingWindows {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<Platform::WindowHandle> closed;
    // A count rather than a flag, as several providers may block at the same time.
    int shown = 0;
};

BlockingWindows& blockingWindows()
{
    static BlockingWindows instance;
    return instance;
}

intptr_t pinWindowProcedure(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam)
{
    if (message == Platform::MessageClose) {
        BlockingWindows& b = blockingWindows();
        {
            const std::lock_guard lock(b.mutex);
            // Recorded under the lock, so that the signing thread either finds the handle when it
            // checks or is woken by the notification that follows.
            b.closed.insert(window);
        }
        b.changed.notify_all();
    }
    return Platform::defaultWindowProcedure(window, message, wParam, lParam);
}

uint32_t blockInWindow()
{
    static std::once_flag registered;
    // The window class belongs to the process, so it is registered once however often a provider
    // blocks.
    std::call_once(registered, [] {
        Platform::registerWindowClass(Platform::WindowClass{kWindowClass, pinWindowProcedure});
    });
    const Platform::WindowHandle hidden =
        Platform::createWindow(kWindowClass, u"hidden", 0, 0, 0, 10, 10, nullptr);
    const Platform::WindowHandle pin = Platform::createWindow(
        kWindowClass, u"Enter PIN", Platform::WindowStylePopup, 0, 0, 10, 10, nullptr);
    Platform::showWindow(pin, Platform::ShowNormal);
    BlockingWindows& b = blockingWindows();
    {
        std::unique_lock lock(b.mutex);
        // Counted only after showWindow, so whoever waitForBlockingWindow releases finds the
        // window already shown.
        ++b.shown;
        b.changed.notify_all();
        // This thread handles no messages while it waits, so the close must reach the window
        // procedure from another thread. A close that came before the wait is found in the set and
        // ends it at once.
        b.changed.wait(lock, [&] { return b.closed.count(pin) != 0; });
        // Forgets the handle, so that a later window given the same value does not count as closed
        // already.
        b.closed.erase(pin);
        --b.shown;
    }
    Platform::destroyWindow(hidden);
    return Platform::ErrorCancelled;
}

} // namespace

FaultyKeyProvider::FaultyKeyProvider(std::unique_ptr<Platform::KeyProvider> inner,
                                     KeyProviderFault fault)
    : inner_(std::move(inner)), fault_(fault)
{
}

FaultyKeyProvider::~FaultyKeyProvider() = default;

uint32_t FaultyKeyProvider::createHash(uint32_t algorithm,
                                       std::unique_ptr<Platform::ProviderHash>& hash)
{
    if (fault_ == KeyProviderFault::FailHash) {
        return Platform::ErrorBadAlgorithm;
    }
    return inner_->createHash(algorithm, hash);
}

uint32_t FaultyKeyProvider::setHashValue(Platform::ProviderHash& hash, const std::string& value)
{
    return inner_->setHashValue(hash, value);
}

uint32_t FaultyKeyProvider::signHash(const Platform::ProviderHash& hash, uint32_t keySpec,
                                     std::string& signature)
{
    // Counted before the fault is applied, so failed and cancelled attempts count too.
    ++signCalls_;
    switch (fault_) {
    case KeyProviderFault::FailSignature:
    // The two raw faults refuse to sign as well, which leaves a caller only decryptRaw, where they
    // take effect.
    case KeyProviderFault::RawUnmirrored:
    case KeyProviderFault::RawGarbage:
        return Platform::ErrorBadKey;
    case KeyProviderFault::Cancel:
        return Platform::ErrorCancelled;
    case KeyProviderFault::BlockingWindow:
        return blockInWindow();
    case KeyProviderFault::ShortSignature: {
        const uint32_t error = inner_->signHash(hash, keySpec, signature);
        // Little-endian: the most significant bytes are the last ones.
        while (!signature.empty() && signature.back() == '\0') {
            signature.pop_back();
        }
        return error;
    }
    default:
        return inner_->signHash(hash, keySpec, signature);
    }
}

uint32_t FaultyKeyProvider::getUserKey(uint32_t keySpec,
                                       std::unique_ptr<Platform::ProviderKey>& key)
{
    return inner_->getUserKey(keySpec, key);
}

uint32_t FaultyKeyProvider::decryptRaw(const Platform::ProviderKey& key, std::string& buffer)
{
    ++rawCalls_;
    const uint32_t error = inner_->decryptRaw(key, buffer);
    if (error != Platform::ErrorSuccess) {
        return error;
    }
    // Both faults keep the length: reversing turns 01 02 03 into 03 02 01, and the garbage starts
    // 5A 5B 58 whatever the input was.
    if (fault_ == KeyProviderFault::RawUnmirrored) {
        std::reverse(buffer.begin(), buffer.end());
    } else if (fault_ == KeyProviderFault::RawGarbage) {
        for (size_t i = 0; i < buffer.size(); ++i) {
            buffer[i] = static_cast<char>(0x5A ^ i);
        }
    }
    return error;
}

void FaultyKeyProvider::waitForBlockingWindow()
{
    BlockingWindows& b = blockingWindows();
    std::unique_lock lock(b.mutex);
    // Returns at once if a window is already shown, and has no time-out.
    b.changed.wait(lock, [&] { return b.shown > 0; });
}

std::unique_ptr<Platform::KeyProvider>
makeFaultyKeyProvider(const Platform::CertificateContext& certificate, KeyProviderFault fault)
{
    std::unique_ptr<Platform::KeyProvider> inner;
    uint32_t keySpec = 0;
    bool callerFree = false;
    const uint32_t error = Platform::acquireKeyProvider(certificate, inner, keySpec, callerFree);
    // The key spec found here is dropped; callers pass their own to signHash and getUserKey.
    EXPECT_EQ(error, Platform::ErrorSuccess);
    return std::make_unique<FaultyKeyProvider>(std::move(inner), fault);
}

} // namespace ZsTest
