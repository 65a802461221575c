// Whole runs of the key-file modes in the plug-in window, through the window
// harness: started as a host starts them, driven by the keyboard or the
// mouse through the window system's input calls, with the pages compared
// with their reference pictures and the posted results checked with
// OpenSSL.
#include "DrawnDialog/GuiButton.h"
#include "DrawnDialog/PluginGui.h"
#include "DrawnDialog/PluginGuiRoot.h"
#include "DrawnDialog/PluginWorkerThreadContext.h"

#include "../PluginBasis/Upload/DtaRecords.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Threads/MutexLock.h"
#include "Core/Tools.h"
#include "Dialog/ButtonType.h"
#include "Dialog/Printer.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "ReferenceScreenshot.h"
#include "Signing/VerifyProcessor.h"
#include "support/PluginWindowHarness.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RecordingHttpServices.h"
#include "support/RsaKeyMaker.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using ZsTest::PluginWindowHarness;

namespace {

// Typed into the password page by the tests and then searched for in the trace by
// expectVerifiedResult, so it has to be a text that would not turn up there by chance. The fixture
// sets no password in its key file options, so it must also be the one that the key file maker
// uses by default.
const std::string kPassword = "secret.word";
// 32 bytes, the length of a SHA-256 digest, because expectVerifiedResult checks the signature over
// it as a ready digest with EVP_sha256.
const std::string kHash(32, '\x11');

// The run's working folder: the key file is named by a path relative to it,
// so the pages show the same text in every run.
class WorkingFolder {
public:
    // The old folder is read in the initializer list, before the body changes it. The current
    // folder belongs to the whole process, so relative names used on the worker's thread resolve
    // here as well.
    WorkingFolder() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir_.path());
    }
    // A destructor's body runs before the members are destroyed, so the process has left the
    // folder before dir_ goes.
    ~WorkingFolder() { std::filesystem::current_path(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    ZsTest::TempDir dir_;
    std::filesystem::path previous_;
};

// What the window shows now.
struct Shown {
    std::vector<ButtonType> buttons; // by button number, shown ones only
    // Runs parallel to buttons. A hidden button leaves no gap, so an index is not a button number:
    // with just buttons 2 and 3 shown, entry 0 belongs to button 2.
    std::vector<bool> disabled;
    bool inputField = false;
    std::string message;
};

// Copies the page out under a single hold of the GUI lock, so that the values belong together and
// can still be read after the worker has moved on.
Shown shown(PluginGui& gui)
{
    Shown page;
    const SecurityApi::MutexLock lock(gui.getGuiLock());
    const HeapObjectPtr<PluginGuiRoot>& root = gui.getRoot();
    // There is no root once performExit has run; the caller then gets a page without buttons,
    // field or message.
    if (!root) {
        return page;
    }
    for (int32_t k = 1; k <= 3; ++k) {
        const HeapObjectPtr<GuiButton> button = root->getButton(k);
        // The type is tested before it is dereferenced, since a button may have none.
        if (!button->isHidden() && button->getButtonType()) {
            page.buttons.push_back(*button->getButtonType());
            page.disabled.push_back(button->getDisabledFlag());
        }
    }
    page.inputField = !root->getInputField().isHidden();
    page.message = root->getMessageText().getText();
    return page;
}

// The number of the shown button of that type; 0 when none is shown.
int32_t buttonNumber(PluginGui& gui, ButtonType type)
{
    const SecurityApi::MutexLock lock(gui.getGuiLock());
    const HeapObjectPtr<PluginGuiRoot>& root = gui.getRoot();
    // The root is tested in the loop's condition, so a GUI without a root ends in the 0 below.
    for (int32_t k = 1; root && k <= 3; ++k) {
        const HeapObjectPtr<GuiButton> button = root->getButton(k);
        if (!button->isHidden() && button->getButtonType() == type) {
            return k;
        }
    }
    return 0;
}

bool shows(PluginGui& gui, ButtonType type)
{
    return buttonNumber(gui, type) != 0;
}

// Gives an empty map unless exactly one post was made, so a check such as ReturnCode being "0"
// then fails on an empty text. If a name is posted twice, the later value wins.
std::map<std::string, std::string> postedFields(ZsTest::RecordingHttpServices& http)
{
    std::map<std::string, std::string> fields;
    if (http.posts().size() == 1u) {
        for (auto& [name, value] : ZsTest::formFields(http.posts()[0].data)) {
            fields[name] = std::move(value);
        }
    }
    return fields;
}

// Lower-case digits without "0x", so that a search finds the address with or without that prefix:
// 4096 becomes "1000".
std::string hexOf(const void* address)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)));
    return text;
}

// "0x" and more hex digits than the trace's eight-digit serial numbers have:
// what an address written out looks like.
bool holdsLongHexNumber(const std::string& text)
{
    // "0x0000002a" has eight digits and passes, while "0x7f12a4c01000" has twelve and is reported.
    // The search resumes behind each "0x", so a short number does not hide a long one after it.
    for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2)) {
        size_t digits = 0;
        // The bounds test comes first, because a "0x" may be the last thing in the text. The cast
        // is needed because isxdigit is undefined for negative char values.
        while (at + 2 + digits < text.size() &&
               std::isxdigit(static_cast<unsigned char>(text[at + 2 + digits]))) {
            ++digits;
        }
        if (digits > 8) {
            return true;
        }
    }
    return false;
}

// A test fills the parameters with signPage, adds its own, calls signAsBank and then start. That
// order matters: the bank's signature is made from the parameters as they are when signAsBank
// runs.
class PluginWindowRun : public ::testing::Test {
protected:
    // folder is declared before file and is therefore the current folder by now. That is why the
    // tests can name the key file just "user.key".
    PluginWindowRun()
    {
        ZsTest::RdhKeyFileOptions options;
        options.kind = ZsTest::RdhKind::Rdh2Ebics;
        file = ZsTest::writeRdhKeyFile(folder.path() / "user.key", options);
    }

    void set(const std::string& name, const std::string& value) { params->set(name, value); }

    // The bank's page of a key-file sign run, signed by the bank.
    void signPage(bool withHash = true)
    {
        set("Type", "application/x-quenor-sealkit-ebics-software");
        set("ReturnURL", "https://bank.example/return");
        set("ReturnTarget", "result");
        set("SecurityMethod", "X002/A005");
        set("CountryCode", "280");
        set("BankCode", "12345678");
        set("UserID", "USER1");
        // The upload test leaves the hash out; what it sends is the file picked in the dialog.
        if (withHash) {
            set("SigHashValue", Tools::base64Encode(kHash));
        }
        set("TransactionDescription", Tools::base64Encode("Order 4711"));
        set("GuiFontName", "DejaVu Sans");
        set("GuiFixedFontName", "DejaVu Sans Mono");
        set("FontSize", "14");
    }

    // Has to be the last change to the parameters before start, since a value set afterwards would
    // not be in the signed text.
    void signAsBank()
    {
        // Emptied before the text is built, so that a signature from an earlier call cannot find
        // its way into the new one.
        params->set("BankSignature", "");
        const std::string text = VerifyProcessor::buildSignedParameterText(nullptr, params);
        set("BankSignature", Tools::byteArrayToBase64(ZsTest::opensslSign(
                                 *file.bankSigningKey, ByteArray(text), EVP_sha256(), false)));
    }

    // The run started on the remembered key file, the window focused.
    void start(const std::string& keyFile, PluginWindowHarness::Options options = {})
    {
        // Replaces the harness that the pointer held, if any. gui() may be called from here on,
        // not before.
        harness = std::make_unique<PluginWindowHarness>(params, std::move(options));
        // The callback captures keyFile by reference, and hands the path to PluginMain as the
        // remembered key file.
        ASSERT_TRUE(harness->start([&](PluginMain& main) { main.setRdhDiskPath(keyFile); }));
        // The keyboard tests press keys right after start, so the window needs the focus first and
        // the first page has to be complete.
        harness->focus();
        ASSERT_TRUE(harness->waitUntilIdle());
    }

    PluginGui& gui() { return *harness->gui(); }

    // Runs until a page shows that button and the step that showed it is
    // done.
    void awaitButton(ButtonType type)
    {
        // Both conditions count: the button may already be on the page while the step that put it
        // there is still running on the worker.
        ASSERT_TRUE(harness->runUntil([&] { return gui().isWorkerIdle() && shows(gui(), type); }))
            << "no page with button " << static_cast<int>(type);
        harness->advance(20);
    }

    // Waits for the single post, checks the return code, then verifies the signature over kHash
    // with OpenSSL, independently of the code that made it. The trace is examined last, when the
    // whole run is in it.
    void expectVerifiedResult()
    {
        ASSERT_TRUE(harness->runUntil([&] { return harness->http().posts().size() == 1u; }));
        auto fields = postedFields(harness->http());
        // Stops here on an error result and prints its message, as there would be no signature
        // worth decoding.
        ASSERT_EQ(fields["ReturnCode"], "0") << fields["ReturnMessage"];
        EXPECT_TRUE(ZsTest::opensslVerifyDigest(*file.userDecryptionKey, ByteArray(kHash),
                                                Tools::base64ToByteArray(fields["SignatureValue"]),
                                                EVP_sha256()));
        // Nothing of the password, and no address of ours, reaches the trace.
        const std::string trace = harness->trace();
        EXPECT_EQ(trace.find(kPassword), std::string::npos);
        EXPECT_FALSE(holdsLongHexNumber(trace));
        // The long-number check above needs a "0x" in front. These searches also catch the
        // addresses of four known objects when they are written without it.
        for (const void* address : {static_cast<const void*>(harness->gui().get()),
                                    static_cast<const void*>(harness->gui()->getWorker().get()),
                                    static_cast<const void*>(harness->main().get()),
                                    static_cast<const void*>(harness->dispatcher().get())}) {
            EXPECT_EQ(trace.find(hexOf(address)), std::string::npos);
        }
    }

    // The order of these members matters. The folder comes first, so the key file can be written
    // into it; the harness comes last, so it is destroyed first, while the parameters, the keys
    // and the folder still exist.
    WorkingFolder folder;
    ZsTest::RdhKeyFile file;
    HeapObjectPtr<InputParameters> params = makeHeapObject<InputParameters>();
    std::unique_ptr<PluginWindowHarness> harness;
};

// The first Return takes the key file page's Next, the second one confirms the typed password. The
// mouse is never used.
TEST_F(PluginWindowRun, AKeyboardAloneSignsWithTheKeyFileAndTheSignatureVerifies)
{
    signPage();
    signAsBank();
    start("user.key");
    const Shown keyFilePage = shown(gui());
    ASSERT_FALSE(keyFilePage.buttons.empty());
    EXPECT_EQ(keyFilePage.buttons[0], ButtonType::Next);
    EXPECT_NE(keyFilePage.message.find("user.key"), std::string::npos);

    harness->pressKey(Platform::KeyReturn);
    // Waits for the input field as well as for the idle worker, because keys typed before the
    // password page is up would not reach its field.
    ASSERT_TRUE(harness->runUntil([&] { return gui().isWorkerIdle() && shown(gui()).inputField; }));
    // Widening char by char gives correct UTF-16 because the password is plain ASCII.
    harness->typeText(std::u16string(kPassword.begin(), kPassword.end()));
    harness->pressKey(Platform::KeyReturn);
    expectVerifiedResult();
}

TEST_F(PluginWindowRun, MouseClicksSignWithTheKeyFileAndTheSignatureVerifies)
{
    signPage();
    signAsBank();
    start("user.key");
    // The number is looked up from the page at the time of the click, so the test does not depend
    // on where a page places its buttons.
    harness->clickButton(buttonNumber(gui(), ButtonType::Next));
    awaitButton(ButtonType::Sign);
    ASSERT_TRUE(shown(gui()).inputField);
    {
        // Into the field, then the password.
        int32_t x = 0;
        int32_t y = 0;
        {
            // The position is read under the lock, and the block ends before the click, so the
            // lock is not held while the window handles the mouse.
            const SecurityApi::MutexLock lock(gui().getGuiLock());
            const GuiInputField& field = gui().getRoot()->getInputField();
            // Five units inside the left edge and halfway down: a field at y 100 with height 20 is
            // clicked at y 110.
            x = field.getX() + 5;
            y = field.getY() + field.getHeight() / 2;
        }
        harness->click(x, y);
    }
    harness->typeText(std::u16string(kPassword.begin(), kPassword.end()));
    harness->clickButton(buttonNumber(gui(), ButtonType::Sign));
    expectVerifiedResult();
}

// One window size for the page test. The name becomes part of the test's name, the suffix part of
// the reference pictures' names.
struct ZoomCase {
    const char* name;
    int32_t width;
    int32_t height;
    const char* suffix;
};

class PluginWindowPages : public PluginWindowRun, public ::testing::WithParamInterface<ZoomCase> {};

// Takes three pictures in one run, of the key file page, the password page and the error page. The
// error is provoked by a folder that stands where the key file should be.
TEST_P(PluginWindowPages, TheKeyFilePasswordAndErrorPagesMatchTheirReferences)
{
    const ZoomCase& c = GetParam();
    signPage();
    set("ZoomReferenceHeight", "200");
    signAsBank();
    // A folder in the key file's place: the password is asked for, then
    // the file cannot be opened.
    std::filesystem::create_directory(folder.path() / "folder.key");
    PluginWindowHarness::Options options;
    options.width = c.width;
    options.height = c.height;
    start("folder.key", options);
    // The zoom is the window's height over the ZoomReferenceHeight of 200 set above: a height of
    // 200 gives 1.0, a height of 300 gives 1.5.
    EXPECT_DOUBLE_EQ(gui().getRoot()->getZoomFactor(), c.height / 200.0);
    ZsTest::expectScreenshotMatches(harness->pluginWindow(),
                                    std::string("keyfile-page") + c.suffix + ".png");

    harness->pressKey(Platform::KeyReturn);
    ASSERT_TRUE(harness->runUntil([&] { return gui().isWorkerIdle() && shown(gui()).inputField; }));
    // Any password will do, as the run fails at opening the file.
    harness->typeText(u"abcd");
    harness->advance(20);
    {
        const SecurityApi::MutexLock lock(gui().getGuiLock());
        // Read from the page's own state, so a lost key is told apart from a mere difference in
        // the picture that follows.
        EXPECT_EQ(gui().getRoot()->getInputText(), "abcd");
    }
    ZsTest::expectScreenshotMatches(harness->pluginWindow(),
                                    std::string("password-page") + c.suffix + ".png");

    harness->pressKey(Platform::KeyReturn);
    awaitButton(ButtonType::Retry);
    ZsTest::expectScreenshotMatches(harness->pluginWindow(),
                                    std::string("error-page") + c.suffix + ".png");
    // An error page that offers Retry is not the end of the run, so no result may have gone out
    // yet.
    EXPECT_TRUE(harness->http().posts().empty());
}

// Both sizes have the same proportions, 720 by 300 being 1.5 times 480 by 200. The first compares
// with "keyfile-page.png", the second with "keyfile-page-zoom15.png".
INSTANTIATE_TEST_SUITE_P(Zoom, PluginWindowPages,
                         ::testing::Values(ZoomCase{"One", 480, 200, ""},
                                           ZoomCase{"OneAndAHalf", 720, 300, "-zoom15"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A file dialog that, while it is open, has the window thread paint the
// page and take its picture, and answers once that is done.
class WatchedFileDialog : public Platform::ScriptedSystemDialogs {
public:
    // Must be set before the dialog opens, since calling an empty std::function throws.
    std::function<void()> whileOpen;

    // Runs on the thread that opened the dialog and blocks it until looked() is called from
    // another thread; after that the scripted answer is given. looked_ is not reset, so a second
    // dialog would not wait.
    Platform::FileDialogReply chooseFile(const Platform::FileDialogRequest& request) override
    {
        whileOpen();
        std::unique_lock lock(mutex_);
        // The flag in the condition covers the case that looked() ran before this thread began to
        // wait.
        seen_.wait(lock, [this] { return looked_; });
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

// Wraps a plain function as a Task, dropping the empty argument that the callback type demands.
// References captured in the body have to stay valid until the task has run.
HeapObjectPtr<Task> taskOf(std::function<void()> body)
{
    return Task::create(Task::Body(new SecurityApi::FunctionCallback<SecurityApi::NullType>(
        [body = std::move(body)](SecurityApi::NullType) { body(); })));
}

TEST_F(PluginWindowRun, AnUploadShowsItsButtonsOffDuringBrowseAndItsSummaryInTheFixedFont)
{
    signPage(false);
    set("Mode", "upload");
    set("OrderType", "IZV");
    set("TransactionDescription", Tools::base64Encode("Upload 4711"));
    // Signed after the upload's own parameters are in place, among them the new description.
    signAsBank();
    const std::string c = ZsTest::Dta::recordC("0187", 2);
    const std::string bytes = ZsTest::Dta::dtausFile(c);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the run starts. Its relative name puts it into the working folder, where the dialog's answer
    // "jan.dta" finds it.
    std::ofstream("jan.dta", std::ios::binary) << bytes;

    const auto dialogs = std::make_shared<WatchedFileDialog>();
    dialogs->answerFile(u"jan.dta");
    PluginWindowHarness::Options options;
    options.dialogs = dialogs;
    start("user.key", options);
    ASSERT_TRUE(shows(gui(), ButtonType::Browse));

    std::vector<bool> disabledWhileOpen;
    dialogs->whileOpen = [&] {
        // On the dialog's thread: the window thread, in the dialog's loop,
        // paints the page as it is now and takes its picture.
        harness->dispatcher()->postTask(taskOf([&] {
            // Noted on the window thread while the dialog's thread is held in chooseFile, so the
            // page cannot move on in between.
            disabledWhileOpen = shown(gui()).disabled;
            const Platform::WindowHandle window = harness->pluginWindow();
            Platform::invalidateRect(window, nullptr, false);
            // Sent directly rather than left to the message loop, so that the painting is done
            // before the picture is taken.
            Platform::sendMessage(window, Platform::MessagePaint, 0, 0);
            ZsTest::expectScreenshotMatches(window, "upload-browsing.png");
            // Comes last because it lets the dialog return. Until then chooseFile keeps the run,
            // and with it the locals captured here, in place.
            dialogs->looked();
        }));
    };
    harness->clickButton(buttonNumber(gui(), ButtonType::Browse));
    awaitButton(ButtonType::Next);
    // Compares with a list of the same length that is true throughout. An empty list would match
    // too, hence the next check.
    EXPECT_EQ(disabledWhileOpen, std::vector<bool>(disabledWhileOpen.size(), true));
    EXPECT_FALSE(disabledWhileOpen.empty());
    EXPECT_NE(shown(gui()).message.find("jan.dta"), std::string::npos);

    harness->clickButton(buttonNumber(gui(), ButtonType::Next));
    awaitButton(ButtonType::Sign);
    ZsTest::expectScreenshotMatches(harness->pluginWindow(), "upload-summary.png");

    // Sign on the summary leads on to the key file page with its Next button; Return there brings
    // up the password page.
    harness->clickButton(buttonNumber(gui(), ButtonType::Sign));
    awaitButton(ButtonType::Next);
    harness->pressKey(Platform::KeyReturn);
    ASSERT_TRUE(harness->runUntil([&] { return gui().isWorkerIdle() && shown(gui()).inputField; }));
    harness->typeText(std::u16string(kPassword.begin(), kPassword.end()));
    harness->pressKey(Platform::KeyReturn);
    ASSERT_TRUE(harness->runUntil([&] { return harness->http().posts().size() == 1u; }));
    auto parts = harness->http().postedParts();
    EXPECT_EQ(parts["ReturnCode"].content, "0") << parts["ReturnMessage"].content;
    // The file travels zlib-compressed, and has to unpack to exactly the bytes written above.
    EXPECT_EQ(ZsTest::inflateZlib(parts["UploadFile"].content), bytes);
}

// A step that waits at its gate until the test opens it.
class Gate : public SecurityApi::HeapObject {
public:
    // Reports its arrival, then waits. The wait gives up the mutex, so open() can get in; if the
    // gate is open already, the step goes straight through.
    void pass()
    {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // Returns at once when the step has already arrived, so it does not matter which thread is
    // first.
    void awaitEntered()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    // Shared by both waits, for arrival and for opening. notify_all is therefore used, as waking a
    // single thread could pick one whose condition has not changed.
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

// Makes the end of the context's life visible to the test. The flag is held by reference and has
// to outlive the context; it is atomic because it may be set on another thread than the one
// reading it.
class ObservedContext : public PluginWorkerThreadContext {
public:
    ObservedContext(HeapObjectPtr<PluginMain> main, HeapObjectPtr<AbstractPluginGui> gui,
                    std::atomic<bool>& released)
        : PluginWorkerThreadContext(std::move(main), std::move(gui)), released_(released)
    {
    }
    ~ObservedContext() override { released_ = true; }

private:
    std::atomic<bool>& released_;
};

TEST_F(PluginWindowRun, TheEndWithABlockedWorkerReturnsAfterItsWaitAndJoinsTheWorkerLater)
{
    signPage();
    signAsBank();
    start("user.key");
    const auto gate = makeHeapObject<Gate>();
    gui().invokeAction(TemplateGuiButtonCallback<Gate>::create(gate.get(), &Gate::pass));
    // Without this the exit could begin before the worker is in the step, and there would be no
    // blocked worker to wait for.
    gate->awaitEntered();

    std::atomic<bool> released{false};
    const auto began = std::chrono::steady_clock::now();
    // The context is passed as a temporary, so the test keeps no reference that would hold it back
    // from being released.
    harness->performExit(
        makeHeapObject<ObservedContext>(harness->main(), harness->gui(), released));
    const auto waited = std::chrono::steady_clock::now() - began;
    // A lower bound is enough: it shows that the exit really waited, and a slow machine cannot
    // make it fail.
    EXPECT_GE(waited, std::chrono::milliseconds(600));
    const std::string trace = harness->trace();
    const size_t notResponding =
        trace.find("WorkerThread does not respond -> handle thread join asynchronously");
    ASSERT_NE(notResponding, std::string::npos);
    // The search starts at the first message, so the two have to appear in this order.
    EXPECT_NE(trace.find("PluginGui::performExit - finished", notResponding), std::string::npos);
    EXPECT_FALSE(gui().getRoot());
    EXPECT_FALSE(released) << "the worker still runs: its context stays";

    gate->open();
    // Keeps the test, and the local flag that the context refers to, alive until the context is
    // destroyed. The gate must be open before this loop, or the worker would never finish.
    while (!released) {
        std::this_thread::yield();
    }
}

// A step of a mode that prints one line through the dialog's printer and
// keeps what the print ended with.
class PrintStep : public SecurityApi::HeapObject {
public:
    explicit PrintStep(PluginGui& gui) : gui_(gui) {}

    // Executed as a button's action. Exceptions from print are caught here and turned into text,
    // so the worker itself sees a step that ended normally.
    void run()
    {
        const HeapObjectPtr<Printer> printer = gui_.createPrinter();
        printer->startDocument("Dispatch note");
        Printing::Rect cursor = printer->newPage();
        printer->printText("Order 4711", cursor, 1.0f, 0, 10, 0);
        // Stays as it is when print returns without an exception.
        std::string ended = "printed";
        // The special class is caught before the general one; in the opposite order the prefix
        // could not tell them apart.
        try {
            printer->print();
        } catch (const SecurityApi::SimpleException& e) {
            ended = "SimpleException: " + e.getMessage();
        } catch (const SecurityApi::BaseException& e) {
            ended = "other: " + e.getMessage();
        }
        // The result is stored in one go at the end, so a non-empty ended() means that the step is
        // past its printing.
        std::lock_guard lock(mutex_);
        ended_ = ended;
    }
    std::string ended()
    {
        std::lock_guard lock(mutex_);
        return ended_;
    }

private:
    PluginGui& gui_;
    std::mutex mutex_;
    std::string ended_;
};

TEST_F(PluginWindowRun, APrintJobWhoseDialogFailsReachesTheStepAsItsErrorText)
{
    signPage();
    signAsBank();
    start("user.key");
    // Has to be scripted before the step runs. 0x1008 is 4104 in decimal, the number expected in
    // the message below.
    harness->dialogs().answerPrinterError(0x1008);
    const auto printing = makeHeapObject<PrintStep>(gui());
    gui().invokeAction(
        TemplateGuiButtonCallback<PrintStep>::create(printing.get(), &PrintStep::run));
    ASSERT_TRUE(harness->runUntil([&] { return !printing->ended().empty(); }));
    EXPECT_EQ(printing->ended(), "SimpleException: error in PrintDlg: 4104");
    ASSERT_EQ(harness->dialogs().printRequests().size(), 1u);
    EXPECT_EQ(harness->dialogs().printRequests()[0].owner, harness->pluginWindow());
    // The page's buttons that have actions are on again.
    harness->waitUntilIdle();
    const Shown page = shown(gui());
    EXPECT_EQ(page.disabled, std::vector<bool>(page.disabled.size(), false));
}

} // namespace
