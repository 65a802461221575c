/*
 * Checks PluginGui with its page, worker thread, timers and dialogs. The test thread plays the
 * window thread through the rig, while actions given to invokeAction run on the worker. Tests
 * therefore wait for a name recorded in Steps before they read results, and timers move only when
 * the rig is advanced. Where a step opens a dialog, the test must keep running the window queue
 * instead of just waiting. Each gui is ended by performExit before the fixture lets it go.
 */
#include "DrawnDialog/PluginGui.h"
#include "DrawnDialog/EventDispatcher.h"
#include "DrawnDialog/PluginGuiRoot.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Threads/MutexLock.h"
#include "Core/Logger.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "SecurityBox/HelperThreadInvoker.h"
#include "WindowThreadRig.h"
#include "platform/ChildProcess.h"
#include "platform/WindowSystem.h"
#include "support/DejaVuFonts.h"
#include "support/RecordingHttpServices.h"
#include "support/ScriptedSystemDialogs.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// The steps of a mode. Each records its name; "block" waits for the gate;
// "browse" chooses a file through the dialog.
class Steps : public SecurityApi::HeapObject {
public:
    // The function lets a test run its own code on the worker. Without one, browse must not be
    // used as a step, as calling an empty std::function throws.
    explicit Steps(std::function<void(Steps&)> browse = nullptr) : browse_(std::move(browse)) {}

    void first() { record("first"); }
    void second() { record("second"); }
    void error() { record("error"); }
    void fail()
    {
        // Recorded before the raise, because nothing after it is reached.
        record("fail");
        SecurityApi::raise<SecurityApi::SimpleException>(SecurityApi::ErrorSource{"GuiTest"},
                                                         "reader gone");
    }
    // Tells that it was entered, then waits for open. The wait releases the mutex, so the test can
    // still call the other methods. The name is recorded only after the gate opened, so "block" in
    // the list means that the step got past it.
    void block()
    {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        // Written directly and not through record, since mutex_ is already held here and a
        // std::mutex cannot be locked twice by one thread.
        ran_.push_back("block");
        changed_.notify_all();
    }
    void browse()
    {
        // Runs without the mutex, as it may take long and the test polls hasRun meanwhile. The
        // name follows afterwards, so whoever sees "browse" also sees the result.
        browse_(*this);
        record("browse");
    }

    // After this the worker is surely inside block, and whatever is handed over next arrives
    // during a step.
    void awaitEntered()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    // The gate stays open for good. Opening it before block starts is not lost either, since block
    // checks the flag and not just the signal.
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Returns at once if the name is already in the list, so it cannot be used to wait for a
    // second run of the same step. There is no time limit: the step must be certain to come.
    void awaitRan(const std::string& name)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            for (const auto& r : ran_) {
                if (r == name) {
                    return true;
                }
            }
            return false;
        });
    }
    // For loops in which the test thread has to go on serving the window queue and may not sleep
    // in awaitRan.
    bool hasRun(const std::string& name)
    {
        std::lock_guard lock(mutex_);
        for (const auto& r : ran_) {
            if (r == name) {
                return true;
            }
        }
        return false;
    }
    // Gives a copy made under the lock, so the worker may go on adding names while the test
    // compares.
    std::vector<std::string> ran()
    {
        std::lock_guard lock(mutex_);
        return ran_;
    }
    // Has no lock of its own. The worker writes it before record takes the mutex, and the test
    // reads it after hasRun has seen the name under the same mutex.
    std::string result;

private:
    void record(const char* name)
    {
        std::lock_guard lock(mutex_);
        ran_.push_back(name);
        changed_.notify_all();
    }

    std::function<void(Steps&)> browse_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
    std::vector<std::string> ran_;
};

GuiButtonCallbackPtr step(Steps* steps, void (Steps::*member)())
{
    return TemplateGuiButtonCallback<Steps>::create(steps, member);
}

class PluginGuiTest : public ::testing::Test {
protected:
    // Text sizes then do not depend on the fonts installed on the machine.
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    void SetUp() override { makeGui({}); }

    // Replaces the gui, ending the old one first. Without given dialogs it gets scripted ones with
    // no answer set. The logger, the steps and the rig are shared by every gui of a test.
    void makeGui(const std::vector<std::pair<std::string, std::string>>& given,
                 std::shared_ptr<Platform::SystemDialogs> dialogs = nullptr)
    {
        if (gui_) {
            gui_->performExit(nullptr);
        }
        gui_ = nullptr;
        auto parameters = makeHeapObject<InputParameters>();
        for (const auto& [name, value] : given) {
            parameters->set(name, value);
        }
        parameters->set("GuiFontName", "DejaVu Sans");
        parameters->set("FontSize", "16");
        // The count starts anew, so it holds only what is painted from here on.
        paints_ = 0;
        gui_ = makeHeapObject<PluginGui>(
            parameters, nullptr, rig_.timerFactory(),
            makeHeapObject<GuiTextDrawerImplFactory>(rig_.window()),
            makeHeapObject<GuiOperationFactory>(
                rig_.window(),
                dialogs ? dialogs : std::make_shared<Platform::ScriptedSystemDialogs>()),
            rig_.taskPoster(),
            HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>>(
                new SecurityApi::FunctionCallback<SecurityApi::NullType>(
                    [this](SecurityApi::NullType) { ++paints_; })),
            nullptr);
        gui_->setLogger(logger_);
    }

    void TearDown() override
    {
        // Must come first: a worker still waiting in block could not end, and performExit would
        // find it hanging.
        steps_->open();
        if (gui_) {
            // Some tests have ended the gui themselves, so this can be a second call on the same
            // object.
            gui_->performExit(nullptr);
        }
        gui_ = nullptr;
    }

    // Shows a page with a Browse button that runs first and a Cancel button with the given action,
    // which may be empty. It has no input field, no list entries and no third button.
    void showTwoButtons(const GuiButtonCallbackPtr& second)
    {
        gui_->showPage(GuiString("Choose"), 0, GuiString(), std::nullopt, std::nullopt,
                       std::nullopt, GuiString(), nullptr, ButtonType::Browse,
                       step(steps_.get(), &Steps::first), ButtonType::Cancel, second, std::nullopt,
                       GuiButtonCallbackPtr(), 0, 0);
    }

    // The text gathers over the whole test, including lines from a gui that makeGui has replaced
    // since.
    std::string trace() const { return logger_->getTraceText(); }

    ZsTest::SettingsSandbox settings_;
    ZsTest::WindowThreadRig rig_;
    HeapObjectPtr<Logger> logger_ = makeHeapObject<Logger>();
    HeapObjectPtr<Steps> steps_ = makeHeapObject<Steps>();
    std::atomic<int> paints_{0};
    // Declared last and so destroyed first, while the rig and the counter used by its paint
    // callback still exist.
    HeapObjectPtr<PluginGui> gui_;
};

// The sizes are applied in turn, and only the state after the last one is checked. An empty
// reference means that this direction has none.
struct ZoomCase {
    const char* name;
    const char* referenceWidth;
    const char* referenceHeight;
    std::vector<std::pair<int32_t, int32_t>> sizes;
    double zoom;
};

class PluginGuiZoom : public PluginGuiTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(PluginGuiZoom, ScalesTheTreeToTheReferenceSize)
{
    const ZoomCase& c = GetParam();
    makeGui({{"ZoomReferenceWidth", c.referenceWidth}, {"ZoomReferenceHeight", c.referenceHeight}});
    for (const auto& [w, h] : c.sizes) {
        gui_->resize(w, h);
    }
    EXPECT_DOUBLE_EQ(gui_->getRoot()->getZoomFactor(), c.zoom);
    EXPECT_EQ(gui_->getWidth(), c.sizes.back().first);
    EXPECT_EQ(gui_->getRoot()->getHeight(), c.sizes.back().second);
}

// The factor is the size divided by the reference: 600/400 and 300/200 both give 1.5. At 600 by
// 200 they give 1.5 and 1.0, so the change is ignored and the factor stays at 1.5, or at 1.0 if
// none was set before. With one reference only that direction counts: 50/100 is 0.5 and 300/200 is
// 1.5. A reference that is zero or no number counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PluginGuiZoom,
    ::testing::Values(ZoomCase{"BothMatchingRatio", "400", "200", {{600, 300}}, 1.5},
                      // 3 against 2: the factor stays as it was.
                      ZoomCase{"RatioOff", "400", "200", {{600, 300}, {600, 200}}, 1.5},
                      ZoomCase{"RatioOffFirst", "400", "200", {{600, 200}}, 1.0},
                      ZoomCase{"HeightOnly", "", "100", {{300, 50}}, 0.5},
                      ZoomCase{"WidthOnly", "200", "", {{300, 50}}, 1.5},
                      ZoomCase{"NotANumber", "", "abc", {{300, 50}}, 1.0},
                      ZoomCase{"Zero", "", "0", {{300, 50}}, 1.0},
                      ZoomCase{"Neither", "", "", {{300, 50}}, 1.0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PluginGuiTest, RepaintRequestsWithinTenMillisecondsGiveOnePaint)
{
    gui_->resize(300, 200);
    // Lets the paint caused by the new size happen before the count is taken.
    rig_.advance(20);
    const int before = paints_;
    for (int i = 0; i < 5; ++i) {
        gui_->requestRepaint();
    }
    // Nine milliseconds after the requests nothing is painted; the tenth brings one paint for all
    // five.
    rig_.advance(9);
    EXPECT_EQ(paints_, before);
    rig_.advance(1);
    EXPECT_EQ(paints_, before + 1);
    // The same size again lays nothing out and paints nothing.
    gui_->resize(300, 200);
    rig_.advance(20);
    EXPECT_EQ(paints_, before + 1);
}

TEST_F(PluginGuiTest, NoActionHandedOverWhileTheWorkerIsIdleRunsNothing)
{
    gui_->invokeAction(GuiButtonCallbackPtr());
    EXPECT_TRUE(gui_->isWorkerIdle());
    // Shows that the worker still takes work after the empty action, and that the empty one left
    // no trace.
    gui_->invokeAction(step(steps_.get(), &Steps::first));
    steps_->awaitRan("first");
    EXPECT_EQ(steps_->ran(), (std::vector<std::string>{"first"}));
}

TEST_F(PluginGuiTest, OnlyTheLastActionHandedOverDuringAStepRunsAfterIt)
{
    gui_->invokeAction(step(steps_.get(), &Steps::block));
    // Without this wait the next action could arrive before block has begun, and the test would
    // not show what happens during a step.
    steps_->awaitEntered();
    gui_->invokeAction(step(steps_.get(), &Steps::first));
    gui_->invokeAction(step(steps_.get(), &Steps::second));
    steps_->open();
    steps_->awaitRan("second");
    // The worker keeps one waiting action, not a queue: second took the place of first, which
    // never ran.
    EXPECT_EQ(steps_->ran(), (std::vector<std::string>{"block", "second"}));
    // Nothing handed over while idle runs nothing.
    gui_->invokeAction(GuiButtonCallbackPtr());
}

TEST_F(PluginGuiTest, AFailedStepIsLoggedAndTheErrorStepRunsNext)
{
    // Has to be set before the failing step, as it is looked for when the exception arrives.
    gui_->internalErrorCallback = step(steps_.get(), &Steps::error);
    gui_->invokeAction(step(steps_.get(), &Steps::fail));
    steps_->awaitRan("error");
    EXPECT_EQ(steps_->ran(), (std::vector<std::string>{"fail", "error"}));
    // The trace is read only after the error step ran, by which time the failure is expected to be
    // logged.
    EXPECT_NE(trace().find("reader gone"), std::string::npos);
}

TEST_F(PluginGuiTest, AClickedButtonsActionGoesToTheWorkerAfterTheEvent)
{
    gui_->resize(400, 200);
    showTwoButtons(step(steps_.get(), &Steps::second));
    gui_->onFocusGained();
    gui_->onKey(GuiKeyEvent{GuiKeyCode::Escape, ""});
    // onKey only presses the button; its action stays in the root until afterEvent passes it to
    // the worker. Escape stands for the second button and Enter for the marked one, here the
    // first.
    gui_->afterEvent();
    steps_->awaitRan("second");
    gui_->onKey(GuiKeyEvent{GuiKeyCode::Enter, ""});
    gui_->afterEvent();
    steps_->awaitRan("first");
}

// The time-out itself is fixed at 2 seconds; the answer comes the given number of milliseconds
// after the start.
struct TimeoutCase {
    const char* name;
    bool timeoutAction;
    uint64_t answerAfter; // milliseconds
    std::vector<std::string> ran;
};

class PluginGuiResponse : public PluginGuiTest,
                          public ::testing::WithParamInterface<TimeoutCase> {};

// The answer and the time-out action run the same step, so a single "first" in the list shows that
// only one of them got through.
TEST_P(PluginGuiResponse, RunsTheCompletionOnceFromTheAnswerOrTheTimeOut)
{
    const TimeoutCase& c = GetParam();
    gui_->startResponseTimeout(2, c.timeoutAction ? step(steps_.get(), &Steps::first)
                                                  : GuiButtonCallbackPtr());
    rig_.pump();
    rig_.advance(c.answerAfter);
    gui_->completeResponse(step(steps_.get(), &Steps::first));
    // Passes the 2000 ms mark in every case, so a time-out still active after an early answer
    // would show itself.
    rig_.advance(3000);
    // Serves as an end mark: once second has run, the list can be compared.
    gui_->invokeAction(step(steps_.get(), &Steps::second));
    steps_->awaitRan("second");
    EXPECT_EQ(steps_->ran(), c.ran);
}

// In AnswerInTime the answer at 1000 ms runs first, and the time-out at 2000 ms adds nothing. In
// NoTimeoutAction the time-out passes with nothing to run, and the answer at 5000 ms is still
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, PluginGuiResponse,
    ::testing::Values(TimeoutCase{"AnswerInTime", true, 1000, {"first", "second"}},
                      // The answer 1 ms after the time-out is dropped.
                      TimeoutCase{"AnswerLate", true, 2001, {"first", "second"}},
                      TimeoutCase{"NoTimeoutAction", false, 5000, {"first", "second"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PluginGuiTest, TheTimeOutRunsTheCompletionWithoutAnAnswer)
{
    gui_->startResponseTimeout(1, step(steps_.get(), &Steps::first));
    rig_.pump();
    rig_.advance(1000);
    steps_->awaitRan("first");
}

TEST_F(PluginGuiTest, InputAndSelectionReadings)
{
    auto entries = makeHeapObject<SecurityApi::HeapArray<GuiString>>();
    entries->add(GuiString("alpha"));
    entries->add(GuiString("beta"));
    gui_->showPage(GuiString("m"), 0, GuiString(), std::nullopt, std::nullopt,
                   makePinField(MsgParams(), MsgParams(), InputFieldKind::Pin), GuiString(),
                   entries, ButtonType::Ok, GuiButtonCallbackPtr(), std::nullopt,
                   GuiButtonCallbackPtr(), std::nullopt, GuiButtonCallbackPtr(), 0, 0);
    gui_->resize(400, 200);
    gui_->onFocusGained();
    gui_->onKey(GuiKeyEvent{GuiKeyCode::Text, "1234"});
    const SecurityApi::ByteArray pin = gui_->getInputBytes();
    // The bytes of a Pin field come back marked as sensitive.
    EXPECT_TRUE(pin.isSensitive());
    EXPECT_EQ(pin.toStdString(), "1234");
    // The first entry is chosen from the start, without any input.
    EXPECT_EQ(gui_->getSelectedText(), "alpha");
    gui_->getRoot()->getComboBox().select(1);
    EXPECT_EQ(gui_->getSelectedText(), "beta");
    // A page without a combo box: nothing is chosen on it.
    showTwoButtons(GuiButtonCallbackPtr());
    EXPECT_EQ(gui_->getSelectedText(), "");

    // After the end there is no page left, and the readings give empty values and index 0 instead
    // of failing.
    gui_->performExit(nullptr);
    EXPECT_EQ(gui_->getInputText(), "");
    EXPECT_EQ(gui_->getInputBytes().size(), 0u);
    EXPECT_EQ(gui_->getSelectedIndex(), 0);
}

// Whether the text holds the pattern, in which each 'H' stands for one
// upper-case hexadecimal digit.
bool holdsPattern(const std::string& text, const std::string& pattern)
{
    // Written as a sum because the sizes are unsigned: text.size() - pattern.size() would wrap for
    // a text shorter than the pattern. "0xHH" is found in "at 0x1F" at position 3, where 3 + 4 is
    // just the length 7.
    for (size_t at = 0; at + pattern.size() <= text.size(); ++at) {
        size_t i = 0;
        for (; i < pattern.size(); ++i) {
            const char c = text[at + i];
            const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
            // True on a mismatch. A small letter such as the f in "0x1f" does not pass for H.
            if (pattern[i] == 'H' ? !hex : c != pattern[i]) {
                break;
            }
        }
        if (i == pattern.size()) {
            return true;
        }
    }
    return false;
}

TEST_F(PluginGuiTest, TheLoggerLineNamesThreadsAndTheWorkerWithoutAnAddress)
{
    // The numbers differ from run to run, so only their form is checked: eight upper-case digits
    // each.
    EXPECT_TRUE(
        holdsPattern(trace(), "Current Thread [HHHHHHHH] has WorkerThread 0xHHHHHHHH [HHHHHHHH]."))
        << trace();
}

// Tells when the finisher lets it go.
class SignallingContext : public PluginWorkerThreadContext {
public:
    SignallingContext(HeapObjectPtr<PluginGui> gui, std::atomic<bool>& released)
        : PluginWorkerThreadContext(nullptr, std::move(gui)), released_(released)
    {
    }
    // The context is destroyed when its last holder lets go, which makes the flag a sign that the
    // finisher is done. The flag is a reference and must outlive the context.
    ~SignallingContext() override { released_ = true; }

private:
    std::atomic<bool>& released_;
};

TEST_F(PluginGuiTest, ExitWithAHangingWorkerReturnsAndTheWorkerIsJoinedLater)
{
    gui_->invokeAction(step(steps_.get(), &Steps::block));
    steps_->awaitEntered();
    std::atomic<bool> released{false};
    // The worker is still inside block here. performExit must come back all the same and leave the
    // join to a finisher that holds the context.
    gui_->performExit(makeHeapObject<SignallingContext>(gui_, released));
    EXPECT_NE(trace().find("WorkerThread does not respond -> handle thread join asynchronously"),
              std::string::npos);
    EXPECT_NE(trace().find("PluginGui::performExit - finished"), std::string::npos);
    EXPECT_FALSE(gui_->getRoot());
    EXPECT_FALSE(released);
    const SecurityApi::HeapObjectWeakPtr<PluginGui> weak(gui_.get());
    gui_ = nullptr;
    // The test has given up its own reference, yet the gui lives on, because the worker has not
    // ended.
    EXPECT_TRUE(weak.isValid());
    steps_->open();
    // Also keeps the local flag alive until the context's destructor has written to it.
    while (!released) {
        std::this_thread::yield();
    }
}

// A file dialog that, while it is open, has the window thread look at the
// page through a task and answers only after that task ran.
class WatchedFileDialog : public Platform::ScriptedSystemDialogs {
public:
    // Called by chooseFile before it waits or answers, so it must be set before the dialog is
    // opened.
    std::function<void()> whileOpen;

    Platform::FileDialogReply chooseFile(const Platform::FileDialogRequest& request) override
    {
        whileOpen();
        // Blocks the calling thread until looked is called, which must therefore happen on another
        // one. If the window thread did not run its tasks while the dialog is open, no answer
        // would ever come.
        std::unique_lock lock(mutex_);
        seen_.wait(lock, [this] { return looked_; });
        // The scripted answer is fetched without holding the mutex.
        lock.unlock();
        return ScriptedSystemDialogs::chooseFile(request);
    }
    void looked()
    {
        std::lock_guard lock(mutex_);
        looked_ = true;
        seen_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable seen_;
    bool looked_ = false;
};

struct ModalCase {
    const char* name;
    bool chosen;
    const char* result;
};

class PluginGuiModal : public PluginGuiTest, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(PluginGuiModal, TheWindowThreadKeepsWorkingWhileTheDialogIsOpenAndThePageButtonsAreOff)
{
    const ModalCase& c = GetParam();
    // Kept here as well as in the gui, because whileOpen is set only after the gui has been made.
    const auto dialogs = std::make_shared<WatchedFileDialog>();
    if (c.chosen) {
        dialogs->answerFile(u"/tmp/order.xml");
    } else {
        dialogs->answerFileCancelled();
    }
    makeGui({}, dialogs);
    // The gui calls this while a dialog is open, so that tasks and messages of the window are
    // still served.
    gui_->setModalPump(HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>>(
        new SecurityApi::FunctionCallback<SecurityApi::NullType>(
            [this](SecurityApi::NullType) { rig_.runTasks(); })));
    std::vector<bool> disabledWhileOpen;
    dialogs->whileOpen = [&] {
        // The buttons are looked at in a task on the window thread. Both states are stored before
        // looked is called, so the list is complete when the dialog answers.
        rig_.taskPoster()->invoke(
            Task::create(HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>>(
                new SecurityApi::FunctionCallback<SecurityApi::NullType>(
                    [&](SecurityApi::NullType) {
                        for (int32_t k = 1; k <= 2; ++k) {
                            disabledWhileOpen.push_back(
                                gui_->getRoot()->getButton(k)->getDisabledFlag());
                        }
                        dialogs->looked();
                    }))));
        Platform::postMessage(rig_.window()->get(), Platform::MessageUser + 1, 0, 0);
    };
    // The step calls selectFileName on the worker, which stays inside it until the dialog has
    // answered.
    steps_ = makeHeapObject<Steps>([this](Steps& steps) {
        steps.result = gui_->selectFileName("", "All files", "*.xml", "Orders", true, "");
    });
    gui_->resize(400, 200);
    // The second button has no action: it stays off after the dialog.
    showTwoButtons(GuiButtonCallbackPtr());
    gui_->invokeAction(step(steps_.get(), &Steps::browse));
    // The test thread is the window thread: it runs the queue until the
    // step is done, the dialog's task among it.
    while (!steps_->hasRun("browse")) {
        rig_.runTasks();
        std::this_thread::yield();
    }
    // Both buttons are off during the dialog. Afterwards only the first, which has an action, is
    // switched on again.
    EXPECT_EQ(disabledWhileOpen, (std::vector<bool>{true, true}));
    EXPECT_EQ(steps_->result, c.result);
    EXPECT_FALSE(gui_->getRoot()->getButton(1)->getDisabledFlag());
    EXPECT_TRUE(gui_->getRoot()->getButton(2)->getDisabledFlag());
}

INSTANTIATE_TEST_SUITE_P(Cases, PluginGuiModal,
                         ::testing::Values(ModalCase{"Chosen", true, "/tmp/order.xml"},
                                           ModalCase{"Cancelled", false, ""}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PluginGuiTest, TheEndWakesTheHelperThreadsCallers)
{
    // Held as its own reference, so its state can be read after the termination notice.
    const HeapObjectPtr<HelperThreadInvoker> invoker = gui_->getHelperThreadInvoker();
    EXPECT_FALSE(invoker->isTerminationRequested());
    gui_->notifyTermination();
    EXPECT_TRUE(invoker->isTerminationRequested());

    // The first gui has already been told to end, so a new one shows that performExit alone wakes
    // the callers too.
    makeGui({});
    gui_->performExit(nullptr);
    EXPECT_TRUE(gui_->getHelperThreadInvoker()->isTerminationRequested());
    EXPECT_NE(trace().find("PluginGui::performExit - finished"), std::string::npos);
    // Later calls find no page and change nothing.
    gui_->invokeAction(step(steps_.get(), &Steps::first));
    showTwoButtons(GuiButtonCallbackPtr());
    gui_->resize(100, 100);
    EXPECT_TRUE(steps_->ran().empty());
}

// A file dialog that is a program of its own and never answers by itself.
class EndlessFileDialog : public Platform::ScriptedSystemDialogs {
public:
    std::function<void()> whileOpen;

    Platform::FileDialogReply chooseFile(const Platform::FileDialogRequest&) override
    {
        whileOpen();
        // Blocks until the child program ends, which by itself would take 600 seconds. The step
        // can only finish in time if something else ends the program.
        const Platform::ChildProcessResult result =
            Platform::runChildProcess({Platform::findExecutable("sleep"), "600"}, "", false);
        exitCode = result.exitCode;
        return Platform::FileDialogReply{};
    }
    // Atomic because the dialog writes it and the test thread reads it.
    std::atomic<int> exitCode{0};
};

TEST_F(PluginGuiTest, TheDialogsProgramEndsWhenThePluginWindowGoes)
{
    // Without the program the dialog would end at once, and the test would prove nothing.
    ASSERT_FALSE(Platform::findExecutable("sleep").empty());
    const auto dialogs = std::make_shared<EndlessFileDialog>();
    makeGui({}, dialogs);
    const Platform::WindowHandle window = rig_.window()->get();
    dialogs->whileOpen = [&] {
        // The browser takes the window away while the dialog is open.
        rig_.taskPoster()->invoke(
            Task::create(HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>>(
                new SecurityApi::FunctionCallback<SecurityApi::NullType>(
                    [window](SecurityApi::NullType) { Platform::destroyWindow(window); }))));
        Platform::postMessage(window, Platform::MessageUser + 1, 0, 0);
    };
    gui_->setModalPump(HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>>(
        new SecurityApi::FunctionCallback<SecurityApi::NullType>(
            [this](SecurityApi::NullType) { rig_.runTasks(); })));
    steps_ = makeHeapObject<Steps>([this](Steps& steps) {
        steps.result = gui_->selectFileName("", "", "*.xml", "Orders", true, "");
    });
    gui_->invokeAction(step(steps_.get(), &Steps::browse));
    // Runs the task that destroys the window, then goes on until the dialog has returned and the
    // step is recorded.
    while (!steps_->hasRun("browse")) {
        rig_.runTasks();
        std::this_thread::yield();
    }
    EXPECT_EQ(steps_->result, "");
    // A sleep that ran to its end would give 0, so -1 shows that it was stopped. The file name
    // stays empty, as with a cancelled dialog.
    EXPECT_EQ(dialogs->exitCode, -1);
}

TEST_F(PluginGuiTest, TheDispatcherMakesItAsItsDialogAndDrivesItsSizeAndTrace)
{
    Platform::registerWindowClass(
        Platform::WindowClass{u"zs-plugingui-browser", Platform::defaultWindowProcedure, true});
    // The gui has no size of its own here; it takes the 320 by 120 of this window, as checked
    // below.
    const Platform::WindowHandle browser =
        Platform::createWindowEx(u"zs-plugingui-browser", u"browser",
                                 Platform::WindowStylePopup | Platform::WindowStyleVisible, 300, 40,
                                 320, 120, nullptr, nullptr, nullptr);
    ZsTest::RecordingHttpServices http;
    auto parameters = makeHeapObject<InputParameters>();
    parameters->set("GuiFontName", "DejaVu Sans");
    HeapObjectPtr<EventDispatcher> dispatcher = PluginGui::createEventDispatcher(
        browser, parameters, http.getService(), http.postService(), http.postXmlService(),
        std::make_shared<Platform::ScriptedSystemDialogs>());
    // The dispatcher made the gui as its dialog; this gets it back with its full type.
    const HeapObjectPtr<PluginGui> gui = PluginGui::of(*dispatcher);
    ASSERT_TRUE(gui);
    EXPECT_EQ(gui.get(), dispatcher->getGui().get());
    EXPECT_EQ(gui->getWidth(), 320);
    EXPECT_EQ(gui->getRoot()->getHeight(), 120);
    // The dispatcher has no logger at first. Setting one on the gui passes it on to the
    // dispatcher.
    EXPECT_FALSE(gui->getDispatcherLogger());
    gui->setLogger(logger_);
    EXPECT_EQ(gui->getDispatcherLogger().get(), logger_.get());

    // An exception the window layer caught is logged and the error step runs.
    gui->internalErrorCallback = step(steps_.get(), &Steps::error);
    // Raised and caught here to obtain a real exception object, as the window layer would hand it
    // over.
    try {
        SecurityApi::raise<SecurityApi::SimpleException>(SecurityApi::ErrorSource{"GuiTest"},
                                                         "paint failed");
    } catch (const SecurityApi::BaseException& e) {
        gui->handleException(e);
    }
    steps_->awaitRan("error");
    EXPECT_NE(trace().find("paint failed"), std::string::npos);

    // The order matters: the gui ends its worker first, then the dispatcher goes, and the browser
    // window it was made on goes last. The pump then clears what is left in the queue.
    gui->performExit(nullptr);
    dispatcher = nullptr;
    Platform::destroyWindow(browser);
    rig_.pump();
}

} // namespace

TEST_F(PluginGuiTest, FocusOnTheLastAndFirstElementOnlyWhileTheRootHasTheFocus)
{
    showTwoButtons(step(steps_.get(), &Steps::second));
    const HeapObjectPtr<PluginGuiRoot> root = gui_->getRoot();
    // Sends the key until the root refuses it and returns how often it was accepted. The limit of
    // 10 ends the loop if the focus went round in a circle.
    const auto pressUntilRefused = [&](int32_t key) {
        // The root is used directly here and not through the gui, so the caller has to take the
        // gui lock.
        SecurityApi::MutexLock lock(gui_->getGuiLock());
        int moves = 0;
        while (root->handleKey(GuiKeyEvent{key, ""}) && moves < 10) {
            ++moves;
        }
        return moves;
    };
    EXPECT_FALSE(gui_->isFocusOnLastElement());
    EXPECT_FALSE(gui_->isFocusOnFirstElement());
    {
        SecurityApi::MutexLock lock(gui_->getGuiLock());
        root->setFocused(true);
    }
    // With two buttons one Tab moves from the first to the second, and the next is refused, which
    // gives 1. ShiftTab does the same the other way.
    EXPECT_EQ(pressUntilRefused(GuiKeyCode::Tab), 1);
    EXPECT_TRUE(gui_->isFocusOnLastElement());
    EXPECT_FALSE(gui_->isFocusOnFirstElement());
    EXPECT_EQ(pressUntilRefused(GuiKeyCode::ShiftTab), 1);
    EXPECT_TRUE(gui_->isFocusOnFirstElement());
    EXPECT_FALSE(gui_->isFocusOnLastElement());
    {
        SecurityApi::MutexLock lock(gui_->getGuiLock());
        root->setFocused(false);
    }
    // The first element is still the current one, but without the focus on the root the answer is
    // no.
    EXPECT_FALSE(gui_->isFocusOnFirstElement());
}
