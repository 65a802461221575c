#include "Dialog/WinCertStore.h"

#include "Dialog/WinCertException.h"

#include <string>
#include <utility>
#include <vector>

namespace ZeroradaRudazazUdozar {

namespace {
constexpr const char* kSourceFile = "PluginBasis/WinCertStore";
}

WinCertStore::WinCertStore(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
                           std::unique_ptr<Platform::CertificateStore> store)
    : logger_(std::move(logger)), store_(std::move(store))
{
}

SecurityApi::HeapObjectPtr<WinCertStore>
WinCertStore::create(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger)
{
    uint32_t error = 0;
    std::unique_ptr<Platform::CertificateStore> store =
        Platform::CertificateStore::openSystemStore("MY", error);
    if (!store) {
        throw WinCertException("CertOpenSystemStore returned NULL", __LINE__, kSourceFile, -1);
    }
    return SecurityApi::HeapObjectPtr<WinCertStore>(
        new WinCertStore(std::move(logger), std::move(store)));
}

WinCertStore::~WinCertStore()
{
    const bool closed = store_->close();
    trace("WinCertStore: CertCloseStore returned: " + std::to_string(closed ? 1 : 0));
}

void WinCertStore::trace(const std::string& text) const
{
    if (logger_) {
        logger_->debug(text);
    }
}

SecurityApi::HeapObjectPtr<WinCertContext>
WinCertStore::selectCertificate(Platform::SystemDialogs& dialogs, Platform::WindowHandle owner)
{
    std::vector<std::unique_ptr<Platform::CertificateContext>> certificates =
        store_->certificates();
    Platform::CertificateDialogRequest request;
    request.owner = owner;
    for (const auto& certificate : certificates) {
        request.certificates.push_back(Platform::CertificateChoice{
            certificate->subjectName(), certificate->issuerName(), certificate->validUntil()});
    }
    trace("WinCertStore: invoking CryptUIDlgSelectCertificateFromStore");
    const std::optional<size_t> chosen = dialogs.chooseCertificate(request);
    trace("WinCertStore: CryptUIDlgSelectCertificateFromStore returned");
    if (!chosen || *chosen >= certificates.size()) {
        return nullptr;
    }
    return WinCertContext::create(logger_, std::move(certificates[*chosen]));
}

} // namespace ZeroradaRudazazUdozar
