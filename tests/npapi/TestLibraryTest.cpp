// Whole runs of the test library (the deliverables' host with the test mode)
// in the fake browser: the XML POST of a run against a scripted bank server,
// its answer stream, its notification and its time-out; returning windows,
// the trace, and unloading while a worker is stuck.
#include "NpapiTestSupport.h"

#include "platform/ChildProcess.h"
#include "support/DejaVuFonts.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

using namespace NpapiTest;
using ZsFakeBrowser::BankHttpServer;
using ZsFakeBrowser::FakeBrowser;
using ZsFakeBrowser::PluginRequest;

namespace {

const std::string kType = "application/x-quenor-sealkit-ebics-software";

class TestLibraryRun : public ::testing::Test {
protected:
    // Also for the fake browser programs the suite starts.
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    TestLibraryRun()
    {
        std::filesystem::create_directories(settings.userFile().parent_path());
        std::ofstream(settings.userFile(), std::ios::binary)
            << "[Software\\Quenor\\Zantrel-Sign]\nTraceFile=" << traceFile.string() << "\n";
    }

    void load(ZsFakeBrowser::BrowserOptions options = {})
    {
        browser.emplace(std::move(options));
        ASSERT_EQ(browser->load(testLibraryPath()), NPERR_NO_ERROR);
    }

    Attributes page(const std::string& flags) const
    {
        return {{"type", kType},
                {"width", "400"},
                {"height", "300"},
                {"ReturnURL", bank.url("/result")},
                {"CancelURL", bank.url("/cancel")},
                {"SecMsgURL", bank.url("/xml")},
                {"SecMsgFirstCommand", "<secMsgFromCard>4711</secMsgFromCard>"},
                {"ModeFlags", flags}};
    }

    // Starts the run and waits until the result is posted.
    Fields run(const Attributes& attributes)
    {
        EXPECT_EQ(browser->create(kType, attributes), NPERR_NO_ERROR);
        EXPECT_EQ(browser->setWindow(400, 300), NPERR_NO_ERROR);
        return waitForResult(1);
    }
    Fields waitForResult(size_t count)
    {
        const bool posted = browser->pumpUntil(
            [&] { return loadsTo(*browser, bank.url("/result")).size() >= count; }, kRunTimeout);
        EXPECT_TRUE(posted);
        if (!posted) {
            return {};
        }
        return resultOf(loadsTo(*browser, bank.url("/result")).back());
    }
    // Pumps a little longer, for what must not come.
    void settle()
    {
        browser->pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    }
    std::string trace() const { return ZsTest::readTestFile(traceFile); }

    ZsTest::SettingsSandbox settings;
    std::filesystem::path traceFile = settings.folder() / "trace.txt";
    BankHttpServer bank{[](const BankHttpServer::Request& request) {
        BankHttpServer::Answer answer;
        if (request.path == "/xml") {
            answer.contentType = "application/xml";
            answer.body = "<secMsgToCard>" + request.message.body + "</secMsgToCard>";
        }
        return answer;
    }};
    std::optional<FakeBrowser> browser;
};

} // namespace

TEST_F(TestLibraryRun, AnAnswerInThreeWritesCompletesTheXmlPostOnce)
{
    load();
    // The answer is 66 bytes long.
    browser->setChunkSizes({22});
    const Fields result = run(page("TestModeXmlPost"));
    EXPECT_EQ(browser->writeCalls(), 3u);
    EXPECT_EQ(result.at("ReturnCode"), "0");
    EXPECT_EQ(result.at("HhdRawAnswer"),
              "<secMsgToCard><secMsgFromCard>4711</secMsgFromCard></secMsgToCard>");
    const std::vector<BankHttpServer::Request> posts = bank.requestsTo("/xml");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].message.header("content-type"), "application/xml");
    EXPECT_EQ(posts[0].message.body, "<secMsgFromCard>4711</secMsgFromCard>");
    settle();
    EXPECT_EQ(loadsTo(*browser, bank.url("/result")).size(), 1u);
}

TEST_F(TestLibraryRun, ASilentServerEndsTheXmlPostByTheTimeOut)
{
    bank.setScript([](const BankHttpServer::Request& request) {
        BankHttpServer::Answer answer;
        answer.silent = request.path == "/xml";
        return answer;
    });
    load();
    Attributes attributes = page("TestModeXmlPost");
    attributes.emplace_back("SecMsgTimeoutSeconds", "1");
    const Fields result = run(attributes);
    EXPECT_EQ(result.at("ReturnCode"), "701");
    EXPECT_EQ(browser->requestsInFlight(), 1u);
}

TEST_F(TestLibraryRun, NetworkErrorAndUserBreakGiveTheirTexts)
{
    struct Case {
        NPReason reason;
        const char* text;
    };
    for (const Case& c : {Case{NPRES_NETWORK_ERR, "Communication error."},
                          Case{NPRES_USER_BREAK, "Canceled by user."}}) {
        SCOPED_TRACE(c.text);
        load();
        browser->setReasonChooser([&](const PluginRequest& request) -> std::optional<NPReason> {
            if (!request.target) {
                return c.reason;
            }
            return std::nullopt;
        });
        const Fields result = run(page("TestModeXmlPost"));
        EXPECT_EQ(result.at("ReturnCode"), "700");
        EXPECT_EQ(result.at("ReturnMessage"), c.text);
        browser.reset();
    }
}

// An error page is no answer, whether the browser fails the stream itself
// (as Netscape-family browsers do) or hands it over with its status line.
TEST_F(TestLibraryRun, AnErrorStatusEndsTheXmlPostAsACommunicationError)
{
    for (const int status : {500, 404}) {
        for (const bool browserFails : {true, false}) {
            SCOPED_TRACE(std::to_string(status) +
                         (browserFails ? " failed by the browser" : " streamed with its status"));
            bank.setScript([status](const BankHttpServer::Request& request) {
                BankHttpServer::Answer answer;
                if (request.path == "/xml") {
                    answer.status = status;
                    answer.body = "<html>error page</html>";
                }
                return answer;
            });
            ZsFakeBrowser::BrowserOptions options;
            options.failsErrorStreams = browserFails;
            load(options);
            const Fields result = run(page("TestModeXmlPost"));
            EXPECT_EQ(result.at("ReturnCode"), "700");
            EXPECT_EQ(result.at("ReturnMessage"), "Communication error.");
            EXPECT_EQ(result.count("HhdRawAnswer"), 0u);
            EXPECT_EQ(browser->writeCalls(), browserFails ? 0u : 1u);
            browser.reset();
        }
    }
}

// The answer comes after the dialog gave up: the run ends by its time-out
// and the late answer neither fills the result nor completes anything.
TEST_F(TestLibraryRun, AnAnswerAfterTheTimeOutLeavesTheTimedOutRunAlone)
{
    load();
    bool released = false;
    browser->setNotifyOrder([&](const PluginRequest& request, size_t) {
        return request.target.has_value() || released;
    });
    Attributes attributes = page("TestModeXmlPost");
    attributes.emplace_back("SecMsgTimeoutSeconds", "1");
    const Fields result = run(attributes);
    EXPECT_EQ(result.at("ReturnCode"), "701");
    released = true;
    ASSERT_TRUE(browser->pumpUntil([&] { return browser->requestsInFlight() == 0; }, kRunTimeout));
    settle();
    EXPECT_EQ(loadsTo(*browser, bank.url("/result")).size(), 1u);
}

// The first XML POST gets no answer within its time-out and the run posts
// again; the first answer comes late, its stream open together with the
// second's and their writes alternating. Whatever the late one carries and
// whichever opens first, the run ends with the answer to its own POST.
TEST_F(TestLibraryRun, ALateStreamOfAReplacedXmlPostLeavesTheCurrentAnswerAlone)
{
    struct Case {
        int lateStatus;
        ZsFakeBrowser::StreamOpening opening;
    };
    const Case cases[] = {{200, ZsFakeBrowser::StreamOpening::NewestRequestFirst},
                          {200, ZsFakeBrowser::StreamOpening::OldestRequestFirst},
                          {500, ZsFakeBrowser::StreamOpening::NewestRequestFirst},
                          {500, ZsFakeBrowser::StreamOpening::OldestRequestFirst}};
    auto posts = std::make_shared<std::atomic<int>>(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lateStatus) +
                     (c.opening == ZsFakeBrowser::StreamOpening::NewestRequestFirst
                          ? ", current stream first"
                          : ", late stream first"));
        *posts = 0;
        bank.setScript([posts, status = c.lateStatus](const BankHttpServer::Request& request) {
            BankHttpServer::Answer answer;
            if (request.path == "/xml") {
                answer.contentType = "application/xml";
                const bool late = (*posts)++ == 0;
                answer.status = late ? status : 200;
                answer.body = late ? "<stale>first answer</stale>" : "<current/>";
            }
            return answer;
        });
        ZsFakeBrowser::BrowserOptions options;
        // The late error page goes in as a stream with its status line.
        options.failsErrorStreams = false;
        load(options);
        browser->setChunkSizes({4});
        browser->deliverTogether(2, c.opening);
        Attributes attributes = page("TestModeXmlPost,TestModeXmlPostRetry");
        attributes.emplace_back("SecMsgTimeoutSeconds", "1");
        const Fields result = run(attributes);
        ASSERT_EQ(result.count("ReturnCode"), 1u);
        EXPECT_EQ(result.at("ReturnCode"), "0") << result.at("ReturnMessage");
        EXPECT_EQ(result.count("HhdRawAnswer") == 0 ? "" : result.at("HhdRawAnswer"), "<current/>");
        EXPECT_EQ(*posts, 2);
        EXPECT_EQ(browser->requestsInFlight(), 0u);
        browser.reset();
    }
}

TEST_F(TestLibraryRun, AGetNotifiedAfterAnXmlPostCompletesNothing)
{
    bank.setScript([](const BankHttpServer::Request& request) {
        BankHttpServer::Answer answer;
        answer.body = request.path == "/xml" ? "<late/>" : "cancel page";
        return answer;
    });
    load();
    // The XML POST's notification waits until the GET's has been given.
    browser->setNotifyOrder([](const PluginRequest& request, size_t finishedBefore) {
        return request.target.has_value() || finishedBefore >= 1;
    });
    const Fields result = run(page("TestModeXmlPost,TestModeXmlPostThenGet"));
    ASSERT_EQ(loadsTo(*browser, bank.url("/cancel")).size(), 1u);
    EXPECT_EQ(result.at("ReturnCode"), "0");
    EXPECT_EQ(result.at("HhdRawAnswer"), "<late/>");
    settle();
    EXPECT_EQ(loadsTo(*browser, bank.url("/result")).size(), 1u);
}

// A browser that sends on its window thread: a request leaves inside the
// browser call that made it, its answer only comes from the browser's loop.
TEST_F(TestLibraryRun, OnTheWindowThreadARequestLeavesInItsCallAndIsAnsweredByTheLoop)
{
    ZsFakeBrowser::BrowserOptions options;
    options.networkOnWindowThread = true;
    load(options);
    Attributes attributes = page("TestModeXmlPost");
    // Width 0: the size check posts its result from inside NPP_New.
    for (auto& [name, value] : attributes) {
        if (name == "width") {
            value = "0";
        }
    }
    EXPECT_EQ(browser->create(kType, attributes), NPERR_NO_ERROR);
    EXPECT_TRUE(bank.waitForRequests("/result", 1, std::chrono::seconds(10)));
    EXPECT_TRUE(browser->frameLoads().empty());
    EXPECT_EQ(waitForResult(1).at("ReturnCode"), "902");
}

TEST_F(TestLibraryRun, OnTheWindowThreadEachRepeatedXmlPostCompletesOnce)
{
    ZsFakeBrowser::BrowserOptions options;
    options.networkOnWindowThread = true;
    load(options);
    Attributes attributes = page("TestModeXmlPost,TestModeXmlPostRepeat");
    attributes.emplace_back("SecMsgFirstCommandRef", "3");
    const Fields result = run(attributes);
    EXPECT_EQ(result.at("ReturnCode"), "0");
    EXPECT_EQ(result.at("HhdRawAnswer"),
              "<secMsgToCard><secMsgFromCard>4711</secMsgFromCard></secMsgToCard>");
    EXPECT_EQ(bank.requestsTo("/xml").size(), 3u);
    // Three answers and the result's load.
    EXPECT_EQ(browser->notificationsSent(), 4u);
    EXPECT_EQ(browser->requestsInFlight(), 0u);
}

TEST_F(TestLibraryRun, TheTraceNamesTheNetscapeBrowserAndItsUserAgent)
{
    load();
    run(page("TestModeXmlPost"));
    browser.reset();
    const std::string text = trace();
    EXPECT_NE(text.find("Browser type:     Netscape/SeaMonkey/Firefox/Safari"), std::string::npos)
        << text;
    EXPECT_NE(text.find("ZantrelFakeBrowser/1.0 (X11; Linux x86_64)"), std::string::npos);
}

TEST_F(TestLibraryRun, AReturningWindowStartsANewRunAndAResizeOnlyResizes)
{
    load();
    ASSERT_EQ(browser->create(kType, page("")), NPERR_NO_ERROR);
    ASSERT_EQ(browser->setWindow(400, 300), NPERR_NO_ERROR);
    const Platform::WindowHandle first = browser->pluginWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(browser->setWindow(500, 350), NPERR_NO_ERROR);
    EXPECT_EQ(browser->pluginWindow(), first);
    Platform::DeviceRect rect;
    Platform::getClientRect(first, rect);
    EXPECT_EQ(rect.right - rect.left, 500);
    EXPECT_EQ(rect.bottom - rect.top, 350);
    settle();
    EXPECT_TRUE(browser->frameLoads().empty());

    ASSERT_EQ(browser->withdrawWindow(), NPERR_NO_ERROR);
    ASSERT_EQ(browser->setWindow(400, 300), NPERR_NO_ERROR);
    // The old run's dialog went with its window: its worker was stopped
    // before the new run replaced it.
    EXPECT_FALSE(Platform::isWindow(first));
    ASSERT_NE(browser->pluginWindow(), nullptr);
    settle();
    // The new run works as the first would have: Enter on its page ends it.
    browser->pressKey(Platform::KeyReturn);
    EXPECT_EQ(waitForResult(1).at("ReturnCode"), "0");
    settle();
    EXPECT_EQ(loadsTo(*browser, bank.url("/result")).size(), 1u);
    EXPECT_EQ(browser->destroy(), NPERR_NO_ERROR);
    browser.reset();
    // The trace is the new run's.
    EXPECT_NE(trace().find("Button1 clicked"), std::string::npos);
}

TEST_F(TestLibraryRun, UnloadingWithAWorkerThatNeverReturnsEndsTheProcessCleanly)
{
    Platform::ChildProcess child(
        {ZS_FAKEBROWSER_PROGRAM, "--library", testLibraryPath(), "--attr", "type=" + kType,
         "--attr", "width=300", "--attr", "height=200", "--attr",
         "ReturnURL=" + bank.url("/result"), "--attr", "ModeFlags=TestModeBlockWorker", "--wait-ms",
         "500"},
        Platform::ChildProcess::Options{(settings.folder() / "stderr.txt").string()});
    const Platform::ExitStatus status =
        child.wait(Platform::ChildProcess::Clock::now() + std::chrono::seconds(60));
    const std::string output(child.pending());
    EXPECT_TRUE(status.isExitCode(0))
        << status.describe() << "\n"
        << output << ZsTest::readTestFile(settings.folder() / "stderr.txt");
    EXPECT_NE(output.find("destroy 0"), std::string::npos) << output;
    EXPECT_NE(output.find("unload 0"), std::string::npos) << output;
}

TEST_F(TestLibraryRun, APopUpOverACornerTurnsAClickIntoTheNotVisiblePage)
{
    load();
    ASSERT_EQ(browser->create(kType, page("")), NPERR_NO_ERROR);
    ASSERT_EQ(browser->setWindow(400, 300), NPERR_NO_ERROR);
    settle();
    browser->popUpOverCorner(120, 90);
    // Where the page's Next button is; the press is refused, not clicked.
    browser->click(360, 280);
    browser->pressKey(Platform::KeyReturn);
    ASSERT_TRUE(browser->pumpUntil(
        [&] { return trace().find("(ErrorPluginNotCompletelyVisible)") != std::string::npos; },
        kRunTimeout))
        << trace();
    const std::filesystem::path shot = settings.folder() / "hidden.png";
    EXPECT_TRUE(browser->screenshot(shot.string()));
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
    settle();
    EXPECT_TRUE(loadsTo(*browser, bank.url("/result")).empty());
    browser->closePopUp();
}
