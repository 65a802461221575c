/*
 * Opens the personal certificate store, keeps it open for the object's lifetime and hands out its
 * certificates as WinCertContext objects. Each lookup fetches a fresh list from the store and
 * moves the matching contexts out of it, so a result owns its context and the rest are freed with
 * the list.
 */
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
    // Checked before the object is built, so store_ is not null in a finished WinCertStore and the
    // destructor can close it without a test.
    if (!store) {
        throw WinCertException("CertOpenSystemStore returned NULL", __LINE__, kSourceFile, -1);
    }
    return SecurityApi::HeapObjectPtr<WinCertStore>(
        new WinCertStore(std::move(logger), std::move(store)));
}

WinCertStore::~WinCertStore()
{
    // A failed close is merely traced, because a destructor has no way to report it to the caller.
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
    // The choices are added in the order of the vector, since the dialog answers with an index
    // that is used on the vector below.
    for (const auto& certificate : certificates) {
        request.certificates.push_back(Platform::CertificateChoice{
            certificate->subjectName(), certificate->issuerName(), certificate->validUntil()});
    }
    trace("WinCertStore: invoking CryptUIDlgSelectCertificateFromStore");
    const std::optional<size_t> chosen = dialogs.chooseCertificate(request);
    trace("WinCertStore: CryptUIDlgSelectCertificateFromStore returned");
    // No choice and an index outside the list are treated alike: with three certificates, 0 to 2
    // are accepted and 3 gives null.
    if (!chosen || *chosen >= certificates.size()) {
        return nullptr;
    }
    return WinCertContext::create(logger_, std::move(certificates[*chosen]));
}

SecurityApi::HeapObjectPtr<WinCertContext>
WinCertStore::findBySha1Digest(const SecurityApi::ByteArray& digest)
{
    // The digest is compared as raw bytes, as sha1Hash delivers them. Hexadecimal text must be
    // converted first, and a digest of another length matches nothing.
    const std::string wanted(reinterpret_cast<const char*>(digest.get()), digest.size());
    for (auto& certificate : store_->certificates()) {
        if (certificate->sha1Hash() == wanted) {
            return WinCertContext::create(logger_, std::move(certificate));
        }
    }
    return nullptr;
}

SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<SecurityApi::HeapObjectPtr<WinCertContext>>>
WinCertStore::listCertificatesWithPrivateKey()
{
    // The list is created up front, so a store without private keys gives an empty list rather
    // than null.
    auto list = SecurityApi::makeHeapObject<
        SecurityApi::HeapArray<SecurityApi::HeapObjectPtr<WinCertContext>>>();
    for (auto& certificate : store_->certificates()) {
        if (certificate->hasPrivateKey()) {
            list->add(WinCertContext::create(logger_, std::move(certificate)));
        }
    }
    return list;
}

SecurityApi::ByteArray hexTextToByteArray(std::string_view text)
{
    return SecurityApi::ByteArray::fromHex(text);
}

} // namespace ZeroradaRudazazUdozar
