#pragma once

#include "DrawnDialog/EventDispatcher.h"
#include "DrawnDialog/PluginGui.h"
#include "DrawnDialog/PluginWorkerThreadContext.h"

#include "Common/Objects/HeapObjectPtr.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "Core/PluginMain.h"
#include "platform/WindowSystem.h"
#include "support/ManualWindowClock.h"
#include "support/RecordingHttpServices.h"
#include "support/ScriptedSystemDialogs.h"
#include "support/SettingsSandbox.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ZsTest {

// A plug-in run in a window of the window system, as a browser host has
// it: a shown top-level "browser" window, the dispatcher on it with the
// plug-in dialog, the run's mode object made and started as a host does
// (the recording HTTP services as the host's own), the scripted system
// dialogs and a sandbox for the settings. The test thread is the window
// thread and runs its message loop; the window clock is a manual one, so
// timers (repaints, the caret, the click count) fire only when the harness
// moves it and pictures of the window come out the same every time. Input
// goes through the window system's input calls, as a user's would.
class PluginWindowHarness {
public:
    struct Options {
        int32_t left = 40;
        int32_t top = 40;
        int32_t width = 480;
        int32_t height = 200;
        // The run's system dialogs; fresh scripted ones when none.
        std::shared_ptr<Platform::ScriptedSystemDialogs> dialogs;
        std::string userAgent = "Mozilla/5.0 (X11; Linux x86_64) zs-harness";
    };

    explicit PluginWindowHarness(
        SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::InputParameters> parameters,
        Options options);
    explicit PluginWindowHarness(
        SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::InputParameters> parameters);
    // Ends the run as a host's destroy does, when the test did not.
    ~PluginWindowHarness();
    PluginWindowHarness(const PluginWindowHarness&) = delete;
    PluginWindowHarness& operator=(const PluginWindowHarness&) = delete;

    // The host's start once it has the window: the mode object from the
    // main factory with the trace logger, then its start with the dialog,
    // the dispatcher's queued services, the NPAPI browser type and the user
    // agent. `beforeStart` may set the mode object up first. False when the
    // factory makes no mode object of the parameters.
    bool start(const std::function<void(ZeroradaRudazazUdozar::PluginMain&)>& beforeStart = {});

    // Handles every message that is there now.
    void pump();
    // Runs the message loop until the condition holds (checked after every
    // batch of messages) or the time, real time, is up.
    bool runUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Until the worker has finished its step and has none waiting; then the
    // clock moves on so that the repaint it asked for is painted.
    bool waitUntilIdle();
    // Moves the clock on by steps of 10 ms, handling the messages after each.
    void advance(uint64_t milliseconds);

    // Keyboard input to the focus window: the key down and up again.
    void pressKey(uint32_t virtualKey);
    void typeText(std::u16string_view text);
    // A click of the left button at a point of the plug-in window; the
    // clock then moves past the double-click time, as a user's next click
    // comes later.
    void click(int32_t x, int32_t y);
    // A click in the middle of page button 1, 2 or 3 (numbered from the
    // left as the dialog's root numbers them).
    void clickButton(int32_t number);
    // Gives the browser window the focus, which passes it to the plug-in.
    void focus();

    // The run ended as a host's destroy ends it: the dialog's exit with a
    // context of the mode object and the dialog, unless one is given.
    void performExit(
        SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::PluginWorkerThreadContext> context = {});

    const SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::PluginGui>& gui() const noexcept
    {
        return gui_;
    }
    const SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::EventDispatcher>&
    dispatcher() const noexcept
    {
        return dispatcher_;
    }
    const SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::PluginMain>& main() const noexcept
    {
        return main_;
    }
    RecordingHttpServices& http() noexcept { return http_; }
    Platform::ScriptedSystemDialogs& dialogs() noexcept { return *dialogs_; }
    const SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Logger>& logger() const noexcept
    {
        return logger_;
    }
    std::string trace() const { return logger_->getTraceText(); }
    const SettingsSandbox& settings() const noexcept { return settings_; }
    ManualWindowClock& clock() noexcept { return clock_; }
    Platform::WindowHandle browserWindow() const noexcept { return browser_; }
    // The dispatcher's child window, which the dialog paints.
    Platform::WindowHandle pluginWindow() const;

private:
    void mouse(Platform::MouseAction action, int32_t x, int32_t y);

    Options options_;
    SettingsSandbox settings_;
    ManualWindowClock clock_;
    RecordingHttpServices http_;
    std::shared_ptr<Platform::ScriptedSystemDialogs> dialogs_;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::InputParameters> parameters_;
    Platform::WindowHandle browser_ = nullptr;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::EventDispatcher> dispatcher_;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::PluginGui> gui_;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Logger> logger_;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::PluginMain> main_;
    bool exited_ = false;
};

} // namespace ZsTest
