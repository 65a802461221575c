// Whole runs of the ActiveX test control (the host with the test mode),
// created by class id in the test container: the run's XML POST goes out
// through a URL moniker to a scripted bank server, and its result comes back
// as the form POST the browser is asked to navigate to.
#include "ActiveXLibrary.h"
#include "ControlContainer.h"

#include "Core/OutputParameters.h"

#include "platform/ComRuntime.h"
#include "platform/ComUrlMoniker.h"
#include "platform/TextConversion.h"
#include "platform/WindowSystem.h"

#include "BankHttpServer.h"
#include "support/DejaVuFonts.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

using namespace Com;
using ZeroradaRudazazUdozar::OutputParameters;
using ZsFakeBrowser::BankHttpServer;

namespace {

// The test library's control.
constexpr CLSID kTestControl = {
    0x7C3D5E11, 0x51A2, 0x4B7F, {0x8E, 0x64, 0x21, 0x0A, 0x91, 0x3C, 0x01, 0x7E}};

// A window class needs a procedure; the page has no behaviour of its own, so every message gets
// the default handling.
intptr_t pageProcedure(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                       intptr_t lParam)
{
    return Platform::defaultWindowProcedure(window, message, wParam, lParam);
}

// The static initialiser registers the class once per process, while each test's fixture creates
// its own window of that class.
Platform::WindowHandle pageWindow()
{
    static const bool registered = [] {
        Platform::WindowClass windowClass;
        windowClass.name = u"ZsTestXmlPostPage";
        windowClass.procedure = &pageProcedure;
        return Platform::registerWindowClass(windowClass);
    }();
    EXPECT_TRUE(registered);
    return Platform::createWindow(u"ZsTestXmlPostPage", u"page", Platform::WindowStyleVisible, 0, 0,
                                  480, 320, nullptr);
}

// Gives a field as it appears in the posted form, coded by the same encoder the product code uses,
// so that the tests can search the body for it as plain text.
std::string field(const std::string& name, const std::string& value)
{
    return name + "=" + OutputParameters::urlEncode(value);
}

// Holds the sandbox, the scripted bank and the container's parts for one test. activate() creates
// the control and starts it, run() also waits for the result. The fixture carries one control at a
// time, so a test that runs several must release each before the next.
class TestControlRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    TestControlRun()
    {
        std::filesystem::create_directories(sandbox.userFile().parent_path());
        // The stream is a temporary and closes at the end of the statement, so the settings are
        // completely on disk before the library is registered and the control reads them.
        std::ofstream(sandbox.userFile(), std::ios::binary)
            << "[Software\\Quenor\\Zantrel-Sign]\nTraceFile=" << traceFile.string() << "\n";
        coInitialize();
        EXPECT_EQ(library.registerServer(), S_OK);
    }
    ~TestControlRun() override
    {
        // Null when the creation failed or when the test has already released its last control.
        // The control is closed and loses its site while the site, the browser and the page window
        // still exist; COM is shut down last.
        if (oleObject != nullptr) {
            oleObject->Close(0);
            oleObject->SetClientSite(nullptr);
            oleObject->Release();
        }
        Platform::destroyWindow(page);
        coUninitialize();
    }

    // Creates the control by its class id, loads the PARAMs and activates
    // it; the activation's result.
    HRESULT activate(const std::string& flags, const std::string& timeoutSeconds = "30")
    {
        void* object = nullptr;
        EXPECT_EQ(coCreateInstance(kTestControl, nullptr, IID_IOleObject, &object), S_OK);
        oleObject = static_cast<IOleObject*>(object);
        // The expectation above does not stop the function, so a failed creation has to be caught
        // before the pointer is used.
        if (oleObject == nullptr) {
            return E_FAIL;
        }
        // The site comes first, since it is how the control reaches the page's moniker and the
        // browser when it starts its run.
        oleObject->SetClientSite(&site);
        // The test library chooses its row by the MIME type.
        ZsTest::PropertyBag bag({{"Type", "application/x-quenor-sealkit-ebics-software"},
                                 {"ReturnURL", "/result"},
                                 {"CancelURL", "/cancel"},
                                 {"SecMsgURL", secMsgUrl},
                                 {"SecMsgTimeoutSeconds", timeoutSeconds},
                                 {"SecMsgFirstCommand", "<secMsgFromCard>4711</secMsgFromCard>"},
                                 {"ModeFlags", flags}});
        // The bag is a local variable while the run goes on after this call, so the control has to
        // take all it needs from the bag during Load.
        void* persist = nullptr;
        EXPECT_EQ(oleObject->QueryInterface(IID_IPersistPropertyBag, &persist), S_OK);
        static_cast<IPersistPropertyBag*>(persist)->Load(&bag, nullptr);
        static_cast<IPersistPropertyBag*>(persist)->Release();
        const Platform::DeviceRect area{0, 0, 400, 300};
        // A failure to start the run comes back here, and the caller compares it; nothing is
        // checked in this function.
        return oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, page, &area);
    }

    // activate(), then runs the apartment until the result is navigated to.
    std::string run(const std::string& flags, const std::string& timeoutSeconds = "30")
    {
        EXPECT_EQ(activate(flags, timeoutSeconds), S_OK);
        if (oleObject == nullptr) {
            return {};
        }
        // Longer than the default SecMsg time-out of 30 seconds, so a run that times out by itself
        // still delivers its own result before the test gives up.
        if (!pumpUntil([&] { return !browser.navigations.empty(); }, std::chrono::seconds(60))) {
            // The fatal assertions of GoogleTest need a function that returns void, so the failure
            // is added by hand and an empty result returned.
            ADD_FAILURE() << "no result\n" << ZsTest::readTestFile(traceFile);
            return {};
        }
        // Takes the first navigation, so a test that calls run() again has to clear the list
        // before, or it would get the former result back at once.
        const ZsTest::Navigation& result = browser.navigations.front();
        // Tells the result from a cancelled run, which would go to the CancelURL.
        EXPECT_NE(result.url.find("/result"), std::string::npos) << result.url;
        return result.postData;
    }

    // Empties the message queue and tests the condition in turn until it holds or the time is up.
    // The condition is tested before the clock, so one that already holds succeeds without any
    // waiting.
    template <typename Condition>
    static bool pumpUntil(Condition done, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            Platform::WindowMessage message;
            while (Platform::peekMessage(message, true)) {
                Platform::dispatchMessage(message);
            }
            // The messages just dispatched may have met the condition. If not, the wait is kept
            // short, so that the deadline is noticed even when no message comes.
            if (!done()) {
                Platform::waitMessage(20);
            }
        }
        return true;
    }
    // Runs the apartment a little longer, for what must not come.
    static void settle()
    {
        // The condition never holds, so this lasts the full 300 milliseconds, and its false result
        // means nothing.
        pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    }

    // Relative: the moniker resolves it against the page.
    std::string secMsgUrl = "xml";
    // The order of the members matters from here on: the trace path needs the sandbox, the page's
    // moniker needs the bank's port, and the site takes the addresses of the moniker and the
    // browser.
    ZsTest::SettingsSandbox sandbox;
    std::filesystem::path traceFile = sandbox.folder() / "trace.txt";
    ZsTest::ActiveXLibrary library{"SealkitActiveXTest-x64"};
    // The default script. The page is /bank/page, so the relative "xml" arrives as /bank/xml and
    // is echoed inside the answer with padding; other paths, such as /result, get a plain default
    // answer.
    BankHttpServer bank{[](const BankHttpServer::Request& request) {
        BankHttpServer::Answer answer;
        if (request.path == "/bank/xml") {
            answer.contentType = "application/xml";
            // Longer than two of the moniker's data notifications.
            answer.body = "<secMsgToCard>" + request.message.body +
                          std::string(2 * kUrlDataNotificationBytes, ' ') + "</secMsgToCard>";
        }
        return answer;
    }};
    ZsTest::Moniker moniker{u"http://127.0.0.1:" +
                            Platform::utf8ToUtf16(std::to_string(bank.port())) + u"/bank/page"};
    ZsTest::WebBrowser browser;
    // Keeps pointers, so a test may assign a new moniker to the member and the site hands out the
    // new one.
    ZsTest::ClientSite site{&moniker, &browser};
    // The fixture's own reference, given back by the destructor or by a test that runs several
    // controls.
    IOleObject* oleObject = nullptr;
    Platform::WindowHandle page = pageWindow();
};

} // namespace

TEST_F(TestControlRun, AnAnswerInThreeDataNotificationsCompletesTheXmlPostOnce)
{
    const std::string result = run("TestModeXmlPost");
    // The bank's echo built again by hand: the first command between the tags, then the padding.
    // The padding alone fills two notifications, so the tags and the command spill into a third.
    const std::string answer = "<secMsgToCard><secMsgFromCard>4711</secMsgFromCard>" +
                               std::string(2 * kUrlDataNotificationBytes, ' ') + "</secMsgToCard>";
    EXPECT_NE(result.find(field("ReturnCode", "0")), std::string::npos) << result;
    EXPECT_NE(result.find(field("HhdRawAnswer", answer)), std::string::npos);
    const std::vector<BankHttpServer::Request> posts = bank.requestsTo("/bank/xml");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].message.header("content-type"), "application/xml");
    EXPECT_EQ(posts[0].message.body, "<secMsgFromCard>4711</secMsgFromCard>");
    // A second completion would show as a further navigation after the first, so the queue runs on
    // before the count.
    settle();
    EXPECT_EQ(browser.navigations.size(), 1u) << "one completion, one result";
}

// Every status but success brings an error page, which is no answer.
TEST_F(TestControlRun, AnErrorStatusAndAFailedBindingGiveTheNetworkFailure)
{
    const std::string failure = field("ReturnMessage", "SecMsg Network communication failed.");
    for (const int status : {500, 404, 302}) {
        SCOPED_TRACE(status);
        // Replaces the fixture's script for this status only; /result is still answered normally,
        // so the failed run can deliver its form.
        bank.setScript([status](const BankHttpServer::Request& request) {
            BankHttpServer::Answer answer;
            if (request.path == "/bank/xml") {
                answer.status = status;
                answer.body = "<html>server error</html>";
            }
            return answer;
        });
        // Without this, run() would find the result of the previous status and return before the
        // new control had finished.
        browser.navigations.clear();
        std::string result = run("TestModeXmlPost");
        EXPECT_NE(result.find(field("ReturnCode", "700")), std::string::npos) << result;
        EXPECT_NE(result.find(failure), std::string::npos) << result;
        // The body of the error page must not be passed on as the card's answer.
        EXPECT_EQ(result.find("HhdRawAnswer"), std::string::npos) << result;
        // The next activation overwrites the pointer, so this control is released as the
        // destructor would do it. The null keeps the destructor from releasing it a second time.
        oleObject->Close(0);
        oleObject->SetClientSite(nullptr);
        oleObject->Release();
        oleObject = nullptr;
    }
    // One request for each of the three statuses: none of the failures leads to another POST.
    EXPECT_EQ(bank.requestsTo("/bank/xml").size(), 3u);
}

// The first POST's answer comes after its time-out, while the retried POST
// waits: the run ends once, with the retried POST's own answer.
TEST_F(TestControlRun, AnAnswerAfterTheTimeOutCompletesNeitherItsPostNorTheNext)
{
    // Shared by the handlers of the two POSTs, which wait for each other and so overlap. The mutex
    // guards both values, and the script's shared pointer keeps them alive as long as the script
    // itself.
    struct Late {
        std::mutex mutex;
        std::condition_variable changed;
        int posts = 0;
        bool lateAnswered = false;
    };
    auto late = std::make_shared<Late>();
    bank.setScript([late](const BankHttpServer::Request& request) {
        BankHttpServer::Answer answer;
        // The result's POST must pass without being counted, or it would be taken for a retried
        // XML POST.
        if (request.path != "/bank/xml") {
            return answer;
        }
        answer.contentType = "application/xml";
        std::unique_lock<std::mutex> lock(late->mutex);
        ++late->posts;
        late->changed.notify_all();
        // The count was raised under the same lock, so each handler still sees its own number
        // here. The first waits until the count is 2, then sets the flag; the second waits for
        // that flag. Waiting gives the lock up, which lets the other one in.
        if (late->posts == 1) {
            // Late: only once the retried POST has reached the bank.
            late->changed.wait_for(lock, std::chrono::seconds(30), [&] { return late->posts > 1; });
            late->lateAnswered = true;
            late->changed.notify_all();
            answer.body = "<late/>";
        } else {
            // Lets the second answer go only after the first handler is done. The limit of 30
            // seconds keeps a handler from hanging if its partner never comes.
            late->changed.wait_for(lock, std::chrono::seconds(30),
                                   [&] { return late->lateAnswered; });
            answer.body = "<second/>";
        }
        return answer;
    });
    // With a time-out of one second the first POST has to expire: its answer is held back until
    // the second POST arrives, and that one is sent only after the time-out.
    const std::string result = run("TestModeXmlPost,TestModeXmlPostRetry", "1");
    EXPECT_NE(result.find(field("ReturnCode", "0")), std::string::npos) << result;
    // If the late answer were credited to the waiting second POST, its text would stand here
    // instead.
    EXPECT_NE(result.find(field("HhdRawAnswer", "<second/>")), std::string::npos) << result;
    EXPECT_EQ(bank.requestsTo("/bank/xml").size(), 2u);
    settle();
    EXPECT_EQ(browser.navigations.size(), 1u);
}

TEST_F(TestControlRun, AFailedBindingGivesTheNetworkFailure)
{
    // The page lies on a port where nothing listens: the binding fails.
    moniker = ZsTest::Moniker{u"http://127.0.0.1:1/bank/page"};
    // The relative "xml" is resolved against the moniker just assigned, so the POST goes to port 1
    // and not to the scripted bank.
    const std::string result = run("TestModeXmlPost");
    EXPECT_NE(result.find(field("ReturnCode", "700")), std::string::npos) << result;
    EXPECT_NE(result.find(field("ReturnMessage", "SecMsg Network communication failed.")),
              std::string::npos)
        << result;
}

TEST_F(TestControlRun, ASilentServerEndsTheXmlPostByTheTimeOut)
{
    bank.setScript([](const BankHttpServer::Request& request) {
        BankHttpServer::Answer answer;
        // Silent for the XML POST alone; the result's form must still get its answer.
        answer.silent = request.path == "/bank/xml";
        return answer;
    });
    const std::string result = run("TestModeXmlPost", "1");
    // A time-out has a code of its own, 701, apart from the 700 of a failed connection or an error
    // status.
    EXPECT_NE(result.find(field("ReturnCode", "701")), std::string::npos) << result;
    // The retry flag is not set here, so the time-out ends the run after a single POST.
    EXPECT_EQ(bank.requestsTo("/bank/xml").size(), 1u);
}

// The run cannot start: the container hears it as the activation's result,
// and the control is left without a window.
TEST_F(TestControlRun, AFailureWhileTheRunStartsIsTheActivationsResult)
{
    // Calls activate() and not run(), because no result will be navigated to and run() would wait
    // its full minute.
    EXPECT_EQ(activate("TestModeOutOfMemoryAtStart"), E_OUTOFMEMORY);
    ASSERT_NE(oleObject, nullptr);
    void* active = nullptr;
    ASSERT_EQ(oleObject->QueryInterface(IID_IOleInPlaceActiveObject, &active), S_OK);
    Platform::WindowHandle window = nullptr;
    // The object itself still answers after the failed start, but it has no window to report.
    EXPECT_EQ(static_cast<IOleInPlaceActiveObject*>(active)->GetWindow(&window), E_FAIL);
    static_cast<IOleInPlaceActiveObject*>(active)->Release();
    settle();
    EXPECT_TRUE(browser.navigations.empty());
}

// A URL that would change the request line or add header lines is not
// sent: the run ends with the network failure and the bank hears nothing.
TEST_F(TestControlRun, AUrlWithALineBreakOrABlankIsNotSent)
{
    // A carriage return with a line feed, a line feed alone, a blank and another control
    // character: each has to be refused by itself.
    for (const char* url :
         {"xml\r\nX-Injected: 1", "xml HTTP/1.0\nHost: elsewhere", "x ml", "xml\x01"}) {
        SCOPED_TRACE(url);
        secMsgUrl = url;
        browser.navigations.clear();
        const std::string result = run("TestModeXmlPost");
        EXPECT_NE(result.find(field("ReturnCode", "700")), std::string::npos) << result;
        EXPECT_NE(result.find(field("ReturnMessage", "SecMsg Network communication failed.")),
                  std::string::npos)
            << result;
        oleObject->Close(0);
        oleObject->SetClientSite(nullptr);
        oleObject->Release();
        oleObject = nullptr;
    }
    EXPECT_TRUE(bank.requestsTo("/bank/xml").empty());
    // Looks through the requests on every path, the results' own POSTs included, for a header
    // smuggled in by the first URL.
    for (const BankHttpServer::Request& request : bank.requests()) {
        EXPECT_EQ(request.message.header("x-injected"), "") << request.path;
    }
}
