#pragma once

#include "Common/Media/Logger.h"
#include "Common/Objects/HeapArray.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Dialog/WinCertContext.h"
#include "platform/CertificateStore.h"
#include "platform/SystemDialogs.h"

#include <memory>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The current user's personal certificate store ("MY"), open while the
// object lives.
class WinCertStore : public SecurityApi::HeapObject {
public:
    // WinCertException "CertOpenSystemStore returned NULL" (code -1) when
    // the store cannot be opened.
    static SecurityApi::HeapObjectPtr<WinCertStore>
    create(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger);
    ~WinCertStore() override;

    // Lets the user choose one of the store's certificates in the
    // certificate dialog for the owner window; null when none was chosen.
    SecurityApi::HeapObjectPtr<WinCertContext> selectCertificate(Platform::SystemDialogs& dialogs,
                                                                 Platform::WindowHandle owner);

    // The certificate whose SHA-1 thumbprint is the digest; null when there
    // is none.
    SecurityApi::HeapObjectPtr<WinCertContext>
    findBySha1Digest(const SecurityApi::ByteArray& digest);
    // Every certificate that has a private key, in the store's order.
    SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<SecurityApi::HeapObjectPtr<WinCertContext>>>
    listCertificatesWithPrivateKey();

    const Platform::CertificateStore& getStore() const noexcept { return *store_; }

private:
    WinCertStore(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
                 std::unique_ptr<Platform::CertificateStore> store);

    void trace(const std::string& text) const;

    SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger_;
    std::unique_ptr<Platform::CertificateStore> store_;
};

// Hexadecimal text to bytes, leniently: two characters a byte, an odd last
// character ignored, no character refused (ByteArray::fromHex).
SecurityApi::ByteArray hexTextToByteArray(std::string_view text);

} // namespace ZeroradaRudazazUdozar
