/*
 * Hosts the plug-in dialog in a browser window and drives it from the test's thread. The
 * constructor makes the window and the dispatcher, start() makes and starts the mode object, and
 * the input methods queue events and pump them through the message loop. Two kinds of time are at
 * work: timers follow the manual clock, which moves only in advance(), while runUntil() measures
 * real time and relies on a helper thread to end its waits. Teardown runs in a fixed order: exit,
 * input released, dispatcher, browser window, then the remaining references.
 */
#include "support/PluginWindowHarness.h"

#include "DrawnDialog/GuiButton.h"
#include "DrawnDialog/PluginGuiRoot.h"
#include "DrawnDialog/PluginWorkerThreadContext.h"

#include "Common/Threads/MutexLock.h"
#include "Core/PluginMainFactory.h"
#include "Core/StartData.h"
#include "support/DejaVuFonts.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace ZsTest {

using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using namespace ZeroradaRudazazUdozar;

namespace {

constexpr char16_t kBrowserClass[] = u"zs-harness-browser";
// Posted to the browser window, whose procedure lets it pass: it only ends
// a wait for messages, so that the loop looks at its condition and the time.
constexpr uint32_t kWakeMessage = 0;
// Small steps let timers that fall due on the way be handled one after another, not all at the end
// of a long jump.
constexpr uint64_t kClockStep = 10;

intptr_t browserProcedure(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                          intptr_t lParam)
{
    return Platform::defaultWindowProcedure(window, message, wParam, lParam);
}

// Wakes the loop's waits every few milliseconds of real time while it lives.
class Waker {
public:
    explicit Waker(Platform::WindowHandle window)
        : thread_([this, window] {
              std::unique_lock lock(mutex_);
              while (!stopped_) {
                  // A time-out, a notification and a spurious wake-up all lead to one more
                  // message, which does no harm; the loop then looks at `stopped_` again.
                  changed_.wait_for(lock, std::chrono::milliseconds(5));
                  Platform::postMessage(window, kWakeMessage, 0, 0);
              }
          })
    {
    }
    ~Waker()
    {
        {
            // The flag changes under the mutex, so the thread cannot miss the notification between
            // its check and its wait. The block ends before join(), because the thread needs the
            // mutex to leave its wait.
            std::lock_guard lock(mutex_);
            stopped_ = true;
            changed_.notify_all();
        }
        thread_.join();
    }
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
    // Declared last: the thread starts in the constructor and uses the members above at once, so
    // they must be built before it.
    std::thread thread_;
};

} // namespace

PluginWindowHarness::PluginWindowHarness(HeapObjectPtr<InputParameters> parameters)
    : PluginWindowHarness(std::move(parameters), Options{})
{
}

// `dialogs_` is read from the member `options_`, not from the moved-from argument; this holds
// because `options_` is declared first.
PluginWindowHarness::PluginWindowHarness(HeapObjectPtr<InputParameters> parameters, Options options)
    : options_(std::move(options)), dialogs_(options_.dialogs), parameters_(std::move(parameters))
{
    useDejaVuFontsOnly();
    if (!dialogs_) {
        dialogs_ = std::make_shared<Platform::ScriptedSystemDialogs>();
    }
    Platform::registerWindowClass(
        Platform::WindowClass{kBrowserClass, browserProcedure, true, nullptr});
    browser_ = Platform::createWindowEx(
        kBrowserClass, u"browser", Platform::WindowStylePopup | Platform::WindowStyleVisible,
        options_.left, options_.top, options_.width, options_.height, nullptr, nullptr, nullptr);
    Platform::bringWindowToTop(browser_);

    // As a host does at the first window it is given.
    dispatcher_ =
        PluginGui::createEventDispatcher(browser_, parameters_, http_.getService(),
                                         http_.postService(), http_.postXmlService(), dialogs_);
    gui_ = PluginGui::of(*dispatcher_);
    dispatcher_->setWindowPos(options_.width, options_.height);
    logger_ = makeHeapObject<Logger>();
    pump();
}

PluginWindowHarness::~PluginWindowHarness()
{
    // A test that ended the run itself, through performExit(), does not get a second exit here.
    if (!exited_) {
        performExit();
    }
    Platform::releaseCapture();
    // Lets go of keys and the mouse button that the test left down. The pump below handles these
    // events while the dispatcher still exists.
    for (uint32_t key :
         {Platform::KeyShift, Platform::KeyControl, Platform::KeyAlt, Platform::KeyLeftButton}) {
        if (Platform::getAsyncKeyState(key) < 0) {
            Platform::inputKey(key, false);
        }
    }
    pump();
    Platform::setFocus(nullptr);
    // The browser withdraws the window: the dispatcher goes first, then the
    // window itself.
    dispatcher_ = nullptr;
    Platform::destroyWindow(browser_);
    pump();
    // Dropped only after the last pump, so the dialog and the mode object outlive the messages
    // that closing the window brings.
    main_ = nullptr;
    gui_ = nullptr;
}

bool PluginWindowHarness::start(const std::function<void(PluginMain&)>& beforeStart)
{
    main_ = createPluginMain(parameters_, logger_);
    // Nothing has been started at this point, and `main_` stays null; a later exit then gets a
    // context without a mode object.
    if (!main_) {
        return false;
    }
    if (beforeStart) {
        beforeStart(*main_);
    }
    // The services come from the dispatcher, not straight from `http_`, so requests take the path
    // they take under a host.
    const HeapObjectPtr<BrowserCallbacksWrapper>& services = dispatcher_->getBrowserCallbacks();
    StartData data;
    data.dialog = gui_;
    data.httpGet = services->getHttpGet();
    data.httpPost = services->getHttpPost();
    data.httpPostXml = services->getHttpPostXml();
    data.browserType = BrowserType::Netscape;
    data.userAgent = options_.userAgent;
    main_->startPlugin(std::move(data));
    pump();
    return true;
}

Platform::WindowHandle PluginWindowHarness::pluginWindow() const
{
    // Null once the dispatcher is gone, as during teardown.
    return dispatcher_ ? dispatcher_->getWindow()->get() : nullptr;
}

void PluginWindowHarness::pump()
{
    Platform::WindowMessage message;
    // Goes on until the queue is empty, so messages that a handler posts are handled in the same
    // call. It never waits for new ones.
    while (Platform::peekMessage(message, true)) {
        Platform::translateMessage(message);
        Platform::dispatchMessage(message);
    }
}

bool PluginWindowHarness::runUntil(const std::function<bool()>& condition,
                                   std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Lives as long as this call. Its destructor joins the thread on either return, so nothing
    // posts to the window afterwards.
    const Waker waker(browser_);
    for (;;) {
        pump();
        if (condition()) {
            return true;
        }
        // Looked at after the condition, so the condition is tested at least once even with a
        // limit of zero.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // May wait without a limit only because the Waker posts a message about every 5 ms;
        // otherwise a condition met by another thread, or the deadline, could go unnoticed.
        Platform::waitMessage(Platform::WaitInfinite);
    }
}

bool PluginWindowHarness::waitUntilIdle()
{
    // Can run into the default limit of runUntil(). The clock still moves on then, and the caller
    // learns of it from the result.
    const bool idle = runUntil([this] { return gui_->isWorkerIdle(); });
    // The repaint the step asked for, and the paint it brings.
    advance(2 * kClockStep);
    return idle;
}

void PluginWindowHarness::advance(uint64_t milliseconds)
{
    // Handles what is already queued before time moves. A call with 0 does only this.
    pump();
    for (uint64_t done = 0; done < milliseconds;) {
        // The last step is cut to what is left: 25 ms pass as 10, 10 and 5.
        const uint64_t next = std::min(kClockStep, milliseconds - done);
        clock_.advance(next);
        done += next;
        pump();
    }
}

void PluginWindowHarness::pressKey(uint32_t virtualKey)
{
    Platform::inputKey(virtualKey, true);
    Platform::inputKey(virtualKey, false);
    pump();
}

void PluginWindowHarness::typeText(std::u16string_view text)
{
    Platform::inputText(text);
    pump();
}

void PluginWindowHarness::mouse(Platform::MouseAction action, int32_t x, int32_t y)
{
    // Turns a point of the plug-in window into a screen point, taking that window to start at the
    // browser window's corner: with `left` at 40, x = 10 becomes 50.
    Platform::inputMouse(action, options_.left + x, options_.top + y);
    pump();
}

void PluginWindowHarness::click(int32_t x, int32_t y)
{
    mouse(Platform::MouseAction::Move, x, y);
    mouse(Platform::MouseAction::LeftDown, x, y);
    mouse(Platform::MouseAction::LeftUp, x, y);
    // Goes one step beyond the double-click time, so that two calls in a row count as two single
    // clicks.
    advance(Platform::getDoubleClickTime() + kClockStep);
}

void PluginWindowHarness::clickButton(int32_t number)
{
    int32_t x = 0;
    int32_t y = 0;
    {
        // Held only while the positions are read. The block ends before click(), which pumps
        // messages and so runs the dialog's handlers.
        const SecurityApi::MutexLock lock(gui_->getGuiLock());
        const HeapObjectPtr<PluginGuiRoot>& root = gui_->getRoot();
        // Without a root, or without a button of this number, no click is made and the caller is
        // not told.
        if (!root) {
            return;
        }
        const HeapObjectPtr<GuiButton> button = root->getButton(number);
        if (!button) {
            return;
        }
        // Adds the root's offset, the button's place within it and half the width: 10 + 100 + 80 /
        // 2 = 150.
        x = root->getX() + button->getX() + button->getWidth() / 2;
        y = root->getY() + button->getY() + button->getHeight() / 2;
    }
    click(x, y);
}

void PluginWindowHarness::focus()
{
    Platform::setFocus(browser_);
    pump();
}

void PluginWindowHarness::performExit(HeapObjectPtr<PluginWorkerThreadContext> context)
{
    // Set before anything else, so the destructor leaves the exit out. Only the destructor reads
    // it; a second direct call runs the exit again.
    exited_ = true;
    if (!context) {
        context = makeHeapObject<PluginWorkerThreadContext>(main_, gui_);
    }
    if (gui_) {
        gui_->performExit(context);
    }
    pump();
}

} // namespace ZsTest
