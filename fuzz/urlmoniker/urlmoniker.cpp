#include "platform/ComUrlMoniker.h"
#include "platform/HttpMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// A URL moniker reads the server's answer head, and resolves a page's
// relative URL against the page's own: the first line is the page's URL,
// the rest the relative one and, as a whole, an answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto head = Platform::parseHead(text)) {
        if (head->bodyStart > text.size()) {
            std::abort();
        }
    }
    const size_t end = text.find('\n');
    const std::string page = text.substr(0, end);
    const std::string relative = end == std::string::npos ? std::string() : text.substr(end + 1);
    Platform::parseUrl(page);
    const std::u16string widePage(page.begin(), page.end());
    const std::u16string wideRelative(relative.begin(), relative.end());
    Com::IMoniker* context = nullptr;
    if (Com::createUrlMoniker(nullptr, widePage.c_str(), &context) != Com::S_OK) {
        return 0;
    }
    Com::IMoniker* moniker = nullptr;
    if (Com::createUrlMoniker(context, wideRelative.c_str(), &moniker) == Com::S_OK) {
        Com::LPOLESTR name = nullptr;
        if (moniker->GetDisplayName(nullptr, nullptr, &name) != Com::S_OK || name == nullptr) {
            std::abort();
        }
        Com::coTaskMemFree(name);
        moniker->Release();
    }
    context->Release();
    return 0;
}
