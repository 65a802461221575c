#pragma once

#include "ControlContainer.h"

#include "platform/ComOle.h"
#include "platform/WindowSystem.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ZsTest {

// A page with one control on it, as the browser hosts it: the control is
// created by class id in the calling thread's apartment, must be safe for
// untrusted callers and data, loads the PARAM values, gets a client site
// with the page's moniker and a browser that loads what it navigates to,
// and is activated in the page's window. The apartment's loop hands key
// messages to the control's TranslateAccelerator before they are
// dispatched, as the browser's PreTranslateMessage does.
class ControlHost {
public:
    // The page lies at pageUrl; its window is width x height.
    explicit ControlHost(const std::string& pageUrl, int32_t width = 480, int32_t height = 320);
    ~ControlHost();
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    // Loads the library (it stays loaded) and calls its DllRegisterServer.
    static Com::HRESULT registerLibrary(const std::string& path);

    // Creation, the safety check, the PARAMs, the client site and the
    // activation; the first failure is answered and the control released.
    Com::HRESULT open(const Com::CLSID& clsid, const std::map<std::string, std::string>& params);
    // Deactivates and releases the control.
    void close();

    // Runs the apartment until the condition holds (true) or the time is up.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // A key pressed and released, and typed text, on the control's window
    // with the keyboard focus; the apartment runs until the input is taken.
    void pressKey(uint32_t virtualKey);
    void typeText(const std::u16string& text);
    bool screenshot(const std::string& path) const;

    Platform::WindowHandle pageWindow() const noexcept { return page_; }
    Platform::WindowHandle controlWindow() const;
    WebBrowser& browser() noexcept { return browser_; }
    const std::vector<Navigation>& navigations() const noexcept { return browser_.navigations; }

private:
    void dispatch(const Platform::WindowMessage& message);
    void focusControl();

    Moniker moniker_;
    WebBrowser browser_;
    ClientSite site_;
    Platform::WindowHandle page_ = nullptr;
    int32_t width_;
    int32_t height_;
    Com::IOleObject* control_ = nullptr;
    Com::IOleInPlaceActiveObject* active_ = nullptr;
};

} // namespace ZsTest
