/*
 * Loads a control from a shared library, runs it inside a page window and feeds it input as a
 * browser page would. A class must be registered before open can create it; open then takes the
 * control through its safety options, client site, parameters and activation, and close takes it
 * down again. One moniker, browser and site serve each control opened in turn. Input reaches the
 * control when runUntil empties the message queue through dispatch, so waiting for the control has
 * to go through runUntil as well.
 */
#include "ControlHost.h"

#include "platform/ComRuntime.h"
#include "platform/TextConversion.h"

#include <dlfcn.h>

using namespace Com;

namespace ZsTest {

namespace {

intptr_t pageProcedure(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                       intptr_t lParam)
{
    return Platform::defaultWindowProcedure(window, message, wParam, lParam);
}

Platform::WindowHandle makePage(int32_t width, int32_t height)
{
    // The static initialiser registers the class once per process. A failure is remembered too,
    // and every later page is then null.
    static const bool registered = [] {
        Platform::WindowClass windowClass;
        windowClass.name = u"ZsControlHostPage";
        windowClass.procedure = &pageProcedure;
        return Platform::registerWindowClass(windowClass);
    }();
    if (!registered) {
        return nullptr;
    }
    return Platform::createWindow(u"ZsControlHostPage", u"page", Platform::WindowStyleVisible, 0, 0,
                                  width, height, nullptr);
}

} // namespace

ControlHost::ControlHost(const std::string& pageUrl, int32_t width, int32_t height)
    : moniker_(Platform::utf8ToUtf16(pageUrl)), site_(&moniker_, &browser_),
      page_(makePage(width, height)), width_(width), height_(height)
{
    // The browser starts out merely recording navigations; this makes it load them too.
    browser_.sendRequests(true);
}

ControlHost::~ControlHost()
{
    // The control goes first, because it was activated with page_ as its parent window.
    close();
    if (page_ != nullptr) {
        Platform::destroyWindow(page_);
    }
}

HRESULT ControlHost::registerLibrary(const std::string& path)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of at some later call. The handle
    // stays open, so the library's code remains mapped after registration.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return CO_E_DLLNOTFOUND;
    }
    auto registerServer = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, "DllRegisterServer"));
    return registerServer != nullptr ? registerServer() : CO_E_ERRORINDLL;
}

HRESULT ControlHost::open(const CLSID& clsid, const std::map<std::string, std::string>& params)
{
    // A host holds one control at a time, so opening again ends the previous one.
    close();
    void* object = nullptr;
    HRESULT result = coCreateInstance(clsid, nullptr, IID_IOleObject, &object);
    if (failed(result)) {
        return result;
    }
    control_ = static_cast<IOleObject*>(object);

    // The page hands it untrusted data: it must say it is safe for that.
    // Script does not reach it, so a control without a dispatch interface
    // is no failure.
    void* safety = nullptr;
    result = control_->QueryInterface(IID_IObjectSafety, &safety);
    if (succeeded(result)) {
        auto* options = static_cast<IObjectSafety*>(safety);
        uint32_t supported = 0;
        uint32_t enabled = 0;
        if (succeeded(options->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled)) &&
            (supported & INTERFACESAFE_FOR_UNTRUSTED_CALLER) != 0) {
            options->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                               INTERFACESAFE_FOR_UNTRUSTED_CALLER);
        }
        result = options->GetInterfaceSafetyOptions(IID_IPersistPropertyBag, &supported, &enabled);
        // The data bit is 2: a control that reports 1 (caller only) fails here, one that reports 3
        // goes on.
        if (succeeded(result) && (supported & INTERFACESAFE_FOR_UNTRUSTED_DATA) == 0) {
            result = E_FAIL;
        }
        if (succeeded(result)) {
            result = options->SetInterfaceSafetyOptions(IID_IPersistPropertyBag,
                                                        INTERFACESAFE_FOR_UNTRUSTED_DATA,
                                                        INTERFACESAFE_FOR_UNTRUSTED_DATA);
        }
        options->Release();
    }
    if (succeeded(result)) {
        // The site comes before the parameters, so the control can already ask for the page's
        // moniker and browser while it loads them.
        result = control_->SetClientSite(&site_);
    }
    void* persist = nullptr;
    if (succeeded(result)) {
        result = control_->QueryInterface(IID_IPersistPropertyBag, &persist);
    }
    if (succeeded(result)) {
        // The bag lives until the end of this block whatever its reference count says, so the
        // control must read its values during Load.
        PropertyBag bag(params);
        result = static_cast<IPersistPropertyBag*>(persist)->Load(&bag, nullptr);
        static_cast<IPersistPropertyBag*>(persist)->Release();
    }
    if (succeeded(result)) {
        const Platform::DeviceRect area{0, 0, width_, height_};
        result = control_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site_, 0, page_, &area);
    }
    void* active = nullptr;
    if (succeeded(result)) {
        result = control_->QueryInterface(IID_IOleInPlaceActiveObject, &active);
    }
    if (failed(result)) {
        // Every failed step after creation ends here. active_ is still null, so close takes down
        // just the control, and the host can be opened again.
        close();
        return result;
    }
    active_ = static_cast<IOleInPlaceActiveObject*>(active);
    return S_OK;
}

void ControlHost::close()
{
    // Both pointers are cleared once released, so close may be called repeatedly, as open and the
    // destructor do.
    if (active_ != nullptr) {
        active_->Release();
        active_ = nullptr;
    }
    if (control_ != nullptr) {
        control_->Close(0);
        // Makes the control let go of site_, a member of this host that no reference count keeps
        // alive.
        control_->SetClientSite(nullptr);
        control_->Release();
        control_ = nullptr;
    }
}

Platform::WindowHandle ControlHost::controlWindow() const
{
    Platform::WindowHandle window = nullptr;
    if (active_ != nullptr) {
        active_->GetWindow(&window);
    }
    return window;
}

void ControlHost::dispatch(const Platform::WindowMessage& message)
{
    const bool key =
        message.message == Platform::MessageKeyDown || message.message == Platform::MessageKeyUp;
    // S_OK means the control consumed the key. It is then not translated either, so no character
    // message follows from it.
    if (key && active_ != nullptr && active_->TranslateAccelerator(&message) == S_OK) {
        return;
    }
    Platform::translateMessage(message);
    Platform::dispatchMessage(message);
}

bool ControlHost::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Platform::WindowMessage message;
        // The queue is emptied before the condition and the deadline are checked, so even a
        // timeout of 0 handles what is waiting, and a condition met by then wins over an expired
        // deadline.
        while (Platform::peekMessage(message, true)) {
            dispatch(message);
        }
        if (done()) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // Waits 20 ms at most, because done may become true without a message arriving: with 130
        // ms left it waits 20, with 7 left it waits 7.
        Platform::waitMessage(static_cast<uint32_t>(std::min<int64_t>(left.count(), 20)));
    }
}

void ControlHost::focusControl()
{
    const Platform::WindowHandle window = controlWindow();
    if (window != nullptr) {
        Platform::setFocus(window);
    }
}

void ControlHost::pressKey(uint32_t virtualKey)
{
    focusControl();
    Platform::inputKey(virtualKey, true);
    Platform::inputKey(virtualKey, false);
    // A condition that is never true with a timeout of 0 gives one pass: both key messages are
    // handled before pressKey returns.
    runUntil([] { return false; }, std::chrono::milliseconds(0));
}

void ControlHost::typeText(const std::u16string& text)
{
    focusControl();
    Platform::inputText(text);
    // Delivers the text before returning, by the same single pass as in pressKey.
    runUntil([] { return false; }, std::chrono::milliseconds(0));
}

bool ControlHost::screenshot(const std::string& path) const
{
    // Captures the page window rather than the control's, so no control needs to be open.
    return Platform::saveWindowScreenshot(page_, path);
}

} // namespace ZsTest
