#pragma once

#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Media/Logger.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Dialog/WinCertException.h"
#include "SecurityBox/HelperTask.h"
#include "SecurityBox/SignatureParameters.h"
#include "SecurityBox/WinCryptoProvider.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ZeroradaRudazazUdozar {

// One signature with a certificate's key, made on the helper thread. The
// windows the key's provider opens there share the dialog thread's input
// while it signs, and are closed when the plug-in terminates meanwhile.
class WinCryptHelperTask : public HelperTask {
public:
    // With the signature empty, no failure kept and no dialog thread.
    static SecurityApi::HeapObjectPtr<WinCryptHelperTask>
    make(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
         SecurityApi::HeapObjectPtr<WinCryptoProvider> provider, bool isHashValue,
         const SecurityApi::ByteArray& data, const SignatureParameters& params);
    ~WinCryptHelperTask() override;

    // Signs; a certificate error or a cancelled provider window is kept for
    // the caller, anything else escapes to the helper thread.
    void run() override;
    // Closes the visible windows of the helper thread with WM_CLOSE, one per
    // pass, 50 ms apart, while new ones appear and the signature is not done.
    void stop(uint32_t helperThreadId) override;

    // The signature (big-endian); throws the kept WinCertException or
    // PasswordAbortException instead when there is one.
    SecurityApi::ByteArray getSignature() const;

private:
    WinCryptHelperTask(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
                       SecurityApi::HeapObjectPtr<WinCryptoProvider> provider, bool isHashValue,
                       const SecurityApi::ByteArray& data, const SignatureParameters& params);

    void attachInput();
    void detachInput();
    // One enumeration step: true to go on to the next window.
    bool considerWindow(Platform::WindowHandle window);
    void debug(const std::string& text) const;

    SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger_;
    SecurityApi::HeapObjectPtr<WinCryptoProvider> provider_;
    bool isHashValue_;
    SecurityApi::ByteArray data_;
    SignatureParameters params_;
    SecurityApi::ByteArray signature_;
    std::optional<WinCertException> certError_;
    std::optional<SecurityApi::PasswordAbortException> passwordAbort_;
    std::vector<Platform::WindowHandle> closedWindows_;
};

} // namespace ZeroradaRudazazUdozar
