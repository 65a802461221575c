// The native service in-process over a transport in memory: the parameters
// it reads from "startPlugin", the dispatch of its event loop, how the loop
// ends, and the HTTP relay with its XML POST answers.
#include "NativeServiceMain.h"

#include "ChannelTestSupport.h"
#include "MessageService.h"
#include "StdBrowserIoStream.h"

#include "Core/ParameterNames.h"
#include "Core/PluginVersion.h"
#include "Core/Tools.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "support/RecordingHttpServices.h"
#include "support/SettingsSandbox.h"
#include "support/TestMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using NativeServiceTest::MemoryBrowserIoStream;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

Json::Value json(const std::string& text)
{
    // Uses the service's own parser, so that the tests read a message just as the event loop does.
    return MessageService::parse(text);
}

// The data is pasted in as JSON text, without quoting or escaping, so a string has to bring its
// own quotes. event("stopPlugin") gives {"eventName":"stopPlugin","eventData":null}.
std::string event(const std::string& name, const std::string& data = "null")
{
    return R"({"eventName":")" + name + R"(","eventData":)" + data + "}";
}

// A complete start: the type selects the row of the mode table, while the user agent and the
// extension's version are expected to turn up in the trace.
const std::string kStart = event(
    "startPlugin", R"({"inputParameters":{"type":"application/x-quenor-sealkit-ebics-chipcard",)"
                   R"("returnurl":"https://bank.example/return","returntarget":"result"},)"
                   R"("userAgent":"Firefox","extension":{"version":"2.0.1"}})");

// What the XML-posting mode saw; the mode object is gone once the run ends.
struct XmlRecord {
    // Shares the result objects with the requests, so they can be examined after the service and
    // its mode are gone.
    std::vector<HeapObjectPtr<AsyncHttpResult>> results;
    // It names the newest request, not necessarily the one that was answered; the two agree as
    // long as an earlier request is not completed after a later one was made.
    std::vector<size_t> completed; // index of the newest request at each completion
    int postsAtStart = 1;          // requests the start makes
    int postAgain = 0;             // requests the next completions make
    int32_t timeoutSeconds = 30;
    std::function<void()> onAnswered; // run by each completion
};
// The service creates the mode through a plain function in the mode table, which leaves no way to
// hand it a record, hence the global. XmlPostTest sets it and clears it; the mode uses it without
// a check, so it must not run under another fixture.
XmlRecord* xmlRecord = nullptr;

// A mode whose start makes one XML POST and whose completion step records
// it (and makes another one when the test asks for it).
class XmlPostingMode : public ZsTest::TestMode {
public:
    // The step receives the base class, so it casts back to reach post(). The cast holds because
    // the lambda is installed on this very object.
    XmlPostingMode(HeapObjectPtr<SecurityBoxFactory> factory,
                   HeapObjectPtr<InputParameters> parameters, HeapObjectPtr<Logger> logger)
        : TestMode(std::move(factory), std::move(parameters), std::move(logger))
    {
        onStart = [](TestMode& mode) {
            for (int i = 0; i < xmlRecord->postsAtStart; ++i) {
                static_cast<XmlPostingMode&>(mode).post();
            }
        };
    }

    // Makes one request and remembers its result object, which is the same one that the service
    // fills in later. The result is stored before the request goes out, so the number in the
    // header line starts at 1 for the first request. The non-ASCII character in the document shows
    // whether the relay leaves the bytes alone.
    void post()
    {
        auto result = makeHeapObject<AsyncHttpResult>();
        xmlRecord->results.push_back(result);
        BrowserCallbacks::HttpPostXmlParams params;
        params.url = "https://bank.example/secmsg";
        params.timeoutSeconds = xmlRecord->timeoutSeconds;
        params.data = "<secMsgFromCard>\xc3\xa4</secMsgFromCard>";
        params.additionalHeaderLine = "X-Request: " + std::to_string(xmlRecord->results.size());
        params.result = result;
        params.callback =
            TemplateGuiButtonCallback<XmlPostingMode>::create(this, &XmlPostingMode::answered);
        getHttpPostXmlService()->invoke(params);
    }

    // The completion step that the service calls back. The index is noted before another request
    // can be added: with postAgain at 1, the first completion notes 0 and posts again, and the
    // second notes 1. The counter goes down before the post, so a completion during post() could
    // not start an endless chain.
    void answered()
    {
        xmlRecord->completed.push_back(xmlRecord->results.size() - 1);
        if (xmlRecord->onAnswered) {
            xmlRecord->onAnswered();
        }
        if (xmlRecord->postAgain > 0) {
            --xmlRecord->postAgain;
            post();
        }
    }
};

// Replaces the creator in a copy of the shipped table and leaves the rest of each row as it is.
// Types and modes are therefore looked up as in the real program, whichever row a start selects.
std::array<ModeRow, kModeTable.size()> xmlModeTable()
{
    std::array<ModeRow, kModeTable.size()> rows = kModeTable;
    for (ModeRow& row : rows) {
        row.createMode = &makeMode<XmlPostingMode>;
    }
    return rows;
}

// The service is given a view of a table, not a table of its own, so these live at namespace scope
// and outlast each run.
const auto kTestModes = ZsTest::modeTableForRunSuites();
const auto kXmlModes = xmlModeTable();

class NativeServiceTest : public ::testing::Test {
protected:
    // Messages wait in the stream in this order; none is handled before run() starts the loop.
    void queue(const std::string& text) { stream->incoming.push_back(text); }

    // Handles everything queued; the loop ends at the end of the input (or
    // earlier).
    void run(std::span<const ModeRow> modes)
    {
        // Each run has a new service, but the stream and the logger belong to the fixture, so the
        // tests can look at the output and the trace afterwards. However the loop ends, it must
        // have let go of the dialog and the plugin object, which the two checks confirm for all
        // tests that come through here.
        const auto service = makeHeapObject<NativeServiceMain>(stream, logger, modes);
        service->run();
        EXPECT_FALSE(service->getGui());
        EXPECT_FALSE(service->getPluginMain());
    }

    // Parses what the service has written, in the order of sending.
    std::vector<Json::Value> sent() const
    {
        std::vector<Json::Value> events;
        for (const std::string& text : stream->written) {
            events.push_back(json(text));
        }
        return events;
    }

    // The names alone are enough for tests that care about the sequence of events and not about
    // their contents.
    std::vector<std::string> sentNames() const
    {
        std::vector<std::string> names;
        for (const Json::Value& e : sent()) {
            names.push_back(e["eventName"].asString());
        }
        return names;
    }

    std::string trace() const { return logger->getTraceText(); }

    // Declared before the stream and the logger, so it is in place before they are made and is
    // taken down after them.
    ZsTest::SettingsSandbox settings; // no trace file
    HeapObjectPtr<MemoryBrowserIoStream> stream = makeHeapObject<MemoryBrowserIoStream>();
    HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
};

TEST(ReadInputParameters, NamesAreReadInLowerCaseAndEmptyValuesAreLeftOut)
{
    // "ReturnTarget" and "OrderData1" are ignored because the keys are matched in lower case. The
    // number and the boolean arrive as text, while the empty string and null count as not given,
    // which the fallback value "absent" makes visible.
    const HeapObjectPtr<InputParameters> parameters =
        NativeServiceMain::readInputParameters(json(R"({
        "returnurl": "https://bank.example/return",
        "ReturnTarget": "result",
        "bankcode": 12345678,
        "language": "",
        "mode": null,
        "modeflags": true,
        "nosuchparameter": "x",
        "OrderData1": "ignored"
    })"));
    EXPECT_EQ(parameters->get(ParamName::ReturnURL), "https://bank.example/return");
    EXPECT_EQ(parameters->get(ParamName::BankCode), "12345678");
    EXPECT_EQ(parameters->get(ParamName::ModeFlags), "true");
    EXPECT_EQ(parameters->get(ParamName::ReturnTarget, "absent"), "absent");
    EXPECT_EQ(parameters->get(ParamName::Language, "absent"), "absent");
    EXPECT_EQ(parameters->get(ParamName::Mode, "absent"), "absent");
    EXPECT_EQ(parameters->countOrderData(), 0);

    // Missing parameters give an empty set, but a value of another shape, such as an array, raises
    // an error.
    EXPECT_TRUE(NativeServiceMain::readInputParameters(Json::Value())->isEmpty());
    EXPECT_THROW(NativeServiceMain::readInputParameters(json("[1]")), Json::LogicError);
}

TEST(ReadInputParameters, NewBankKeysAreReadUpToTheFirstIncompleteGroup)
{
    // A group needs a signature, a key number and a key version. Group 2 has these and counts,
    // although its modulus lacks an exponent; group 3 has no version and ends the reading. Group 4
    // is complete, but comes after the gap and is not read.
    const HeapObjectPtr<InputParameters> parameters =
        NativeServiceMain::readInputParameters(json(R"({
        "newbankkeyssignature1": "S1", "newbankkeyssignkeynumber1": "1",
        "newbankkeyssignkeyversion1": "2", "newbankkeyssignkeymodulus1": "M1",
        "newbankkeyssignkeyexponent1": "E1", "newbankkeyssignkeycertificate1": "C1",

        "newbankkeyssignature2": "S2", "newbankkeyssignkeynumber2": "3",
        "newbankkeyssignkeyversion2": "4", "newbankkeyssignkeymodulus2": "M2",

        "newbankkeyssignature3": "S3", "newbankkeyssignkeynumber3": "5",
        "newbankkeyssignkeymodulus3": "M3", "newbankkeyssignkeyexponent3": "E3",

        "newbankkeyssignature4": "S4", "newbankkeyssignkeynumber4": "6",
        "newbankkeyssignkeyversion4": "7"
    })"));
    // Stops the test on a wrong count, since the lines below ask for groups 1 and 2 by number.
    ASSERT_EQ(parameters->countNewBankKeys(), 2);
    // With a certificate the pair is dropped; half a pair is no pair.
    EXPECT_EQ(parameters->getNewBankKeys(1), (NewBankKeys{"S1", "1", "2", "", "", "C1"}));
    EXPECT_EQ(parameters->getNewBankKeys(2), (NewBankKeys{"S2", "3", "4", "", "", ""}));
    EXPECT_EQ(parameters->get("NewBankKeysSignature3", "absent"), "absent");
    EXPECT_EQ(parameters->get("NewBankKeysSignature4", "absent"), "absent");

    // The counterpart: without a certificate, a complete pair of modulus and exponent is kept.
    const HeapObjectPtr<InputParameters> pair = NativeServiceMain::readInputParameters(json(R"({
        "newbankkeyssignature1": "S1", "newbankkeyssignkeynumber1": "1",
        "newbankkeyssignkeyversion1": "2", "newbankkeyssignkeymodulus1": "M1",
        "newbankkeyssignkeyexponent1": "E1"
    })"));
    EXPECT_EQ(pair->getNewBankKeys(1), (NewBankKeys{"S1", "1", "2", "M1", "E1", ""}));
}

TEST(ReadInputParameters, OrderDataIsReadUpToTheFirstGap)
{
    // With number 2 missing, the reading stops after the first, and the third never becomes a
    // parameter.
    const HeapObjectPtr<InputParameters> parameters = NativeServiceMain::readInputParameters(
        json(R"({"orderdata1": "first", "orderdata3": "third"})"));
    ASSERT_EQ(parameters->countOrderData(), 1);
    EXPECT_EQ(parameters->getOrderData(1), "first");
    EXPECT_EQ(parameters->get("OrderData3", "absent"), "absent");
}

TEST_F(NativeServiceTest, HostInformationIsAnsweredInEveryState)
{
    // Seven messages and five answers. While idle, the stop, the XML answer and the click have no
    // effect, and the stop does not end the loop either. So the first two answers are both host
    // information, the start adds two events of its own, and the last question is answered during
    // the run.
    queue(event("getNativeHostInfo"));
    queue(event("stopPlugin"));
    queue(event("receiveHttpPostXmlResponse", R"({"status":200})"));
    queue(event("buttonClick", R"({"buttonName":"button1"})"));
    queue(event("getNativeHostInfo"));
    queue(kStart);
    queue(event("getNativeHostInfo"));
    run(kTestModes);

    const std::string info = R"({"eventData":{"version":"3.1.19.0"},"eventName":"nativeHostInfo"})";
    ASSERT_EQ(stream->written.size(), 5u);
    EXPECT_EQ(stream->written[0], info);
    EXPECT_EQ(stream->written[1], info);
    EXPECT_EQ(sentNames()[2], "guiSetup");
    EXPECT_EQ(sentNames()[3], "setControls");
    EXPECT_EQ(stream->written[4], info);
    // Ties the literal in the expected answer to the constant; a new version number has to be
    // entered in this test too.
    EXPECT_EQ(std::string(kPluginVersion), "3.1.19.0");
}

TEST_F(NativeServiceTest, AStartWithoutAKnownTypeLeavesTheServiceIdle)
{
    // One start without a type and one with an unknown type. Neither may begin a run, so the click
    // finds no dialog and the valid start after them still works as a first one.
    queue(event("startPlugin", R"({"inputParameters":{"returnurl":"https://bank.example/r"}})"));
    queue(event("startPlugin", R"({"inputParameters":{"type":"text/html"}})"));
    queue(event("buttonClick", R"({"buttonName":"button1"})"));
    EXPECT_TRUE(stream->written.empty());
    queue(kStart);
    run(kTestModes);
    // One set of start events, and nothing in answer to the first three messages.
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"guiSetup", "setControls"}));
}

TEST_F(NativeServiceTest, AStartOfARowWithoutModeClassIsAnsweredAtOnce)
{
    // The shipped table with the EBICS chip-card type's info row as a row
    // whose class the program does not carry.
    std::array<ModeRow, kModeTable.size()> modes = kModeTable;
    // The table is a local copy, so clearing a creator does not touch the other tests. The search
    // must succeed before the iterator is used, hence the ASSERT.
    const auto unserved = std::find_if(modes.begin(), modes.end(), [](const ModeRow& r) {
        return r.pluginType == PluginType::EbicsChipcard && r.mode == "info";
    });
    ASSERT_NE(unserved, modes.end());
    // A row without a creator is a mode that is known but cannot be run, unlike an unknown type,
    // which leaves the service idle.
    unserved->createMode = nullptr;
    queue(event("startPlugin",
                R"({"inputParameters":{"type":"application/x-quenor-sealkit-ebics-chipcard",)"
                R"("mode":"Info","returnurl":"https://bank.example/return"}})"));
    // Queued behind the start to show that the loop goes on after the refused run.
    queue(event("getNativeHostInfo"));
    run(modes);
    // The run ends with its answer; the service still answers afterwards.
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"guiSetup", "setControls",
                                                     "sendHttpPostRequest", "nativeHostInfo"}));
    const std::vector<Json::Value> events = sent();
    ASSERT_EQ(events.size(), 4u);
    // The answer is a form post whose body travels in base64. It is decoded and split into fields,
    // so the checks do not depend on the order of the fields.
    const std::string body = Tools::base64Decode(events[2]["eventData"]["data"].asString());
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : ZsTest::formFields(body)) {
        fields[name] = value;
    }
    // A missing field reads as an empty string from the map, so it fails the comparison and the
    // body is printed with it. The message quotes the mode as "Info", as the page wrote it,
    // although the row was found under "info".
    EXPECT_EQ(fields["ReturnCode"], "904") << body;
    EXPECT_EQ(fields["ReturnMessage"],
              "Mode not supported by this plugin: "
              "type=application/x-quenor-sealkit-ebics-chipcard, mode=Info");
    EXPECT_FALSE(fields["GuiReturnMessage"].empty()) << body;
}

TEST_F(NativeServiceTest, EventsOfARunGoToTheDialogAndASecondStartToo)
{
    // The second start asks for another type while the first run is active. A run of its own would
    // send a second guiSetup, and the expected list has one.
    queue(kStart);
    queue(event("startPlugin",
                R"({"inputParameters":{"type":"application/x-quenor-sealkit-secoder"}})"));
    queue(
        R"({"eventName":"buttonClick","eventData":{"buttonName":"button1"},"guiStatus":{"width":640}})");
    run(kTestModes);
    // The click ran the test page's Next step: the result went out once.
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"guiSetup", "setControls", "setControls",
                                                     "sendHttpPostRequest"}));
    EXPECT_NE(trace().find("Extension version: 2.0.1"), std::string::npos);
    EXPECT_NE(trace().find("UserAgent:        Firefox"), std::string::npos);
}

TEST_F(NativeServiceTest, AStopEndsTheLoopBeforeTheNextRead)
{
    // The third message must stay in the stream: the loop looks at the stop before it reads again.
    queue(kStart);
    queue(event("stopPlugin"));
    queue(event("getNativeHostInfo"));
    run(kTestModes);
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"guiSetup", "setControls"}));
    EXPECT_EQ(stream->incoming.size(), 1u);
    const std::string text = trace();
    // A stop that was asked for is a normal end and leaves no error in the trace, in contrast to
    // an input that simply ends.
    EXPECT_EQ(text.find("[ERR]"), std::string::npos) << text;
    EXPECT_NE(text.find("Stopping Zantrel-Sign service"), std::string::npos);
}

TEST_F(NativeServiceTest, TheEndOfInputIsTracedAsAnErrorAndEndsTheLoop)
{
    queue(kStart);
    run(kTestModes);
    const std::string text = trace();
    // The searches below start at this position, so they also prove the order: first the error
    // mark, then the exception with its text, then the stop message.
    const size_t error = text.find("[ERR]");
    ASSERT_NE(error, std::string::npos) << text;
    EXPECT_NE(text.find("Exception: BrowserCommunicationException", error), std::string::npos);
    EXPECT_NE(text.find("Browser disconnected (EOF)", error), std::string::npos);
    EXPECT_NE(text.find("Stopping Zantrel-Sign service", error), std::string::npos);
}

TEST_F(NativeServiceTest, MessagesOfTheWrongShapeEndTheLoopWithATrace)
{
    // The wrong shape sits at a different depth in each case: an object as event name, an array as
    // the whole message, an array as input parameters and an array as event data.
    const std::vector<std::string> messages = {
        R"({"eventName":{"a":1}})",
        R"([1,2])",
        R"({"eventName":"startPlugin","eventData":{"inputParameters":[1]}})",
        R"({"eventName":"startPlugin","eventData":[1]})",
    };
    for (const std::string& message : messages) {
        SCOPED_TRACE(message);
        // A new stream and logger for each case; otherwise the trace of an earlier message would
        // satisfy the checks of a later one.
        stream = makeHeapObject<MemoryBrowserIoStream>();
        logger = makeHeapObject<Logger>();
        queue(message);
        queue(event("getNativeHostInfo"));
        run(kTestModes);
        EXPECT_TRUE(stream->written.empty());
        // The message behind the faulty one is still there, so the loop ended at the fault instead
        // of skipping it.
        EXPECT_EQ(stream->incoming.size(), 1u);
        const std::string text = trace();
        EXPECT_NE(text.find("[ERR]"), std::string::npos) << text;
        EXPECT_NE(text.find("Stopping Zantrel-Sign service"), std::string::npos);
    }
}

TEST_F(NativeServiceTest, TheTraceShowsEventNamesButNoTypedText)
{
    queue(kStart);
    // The digits stand for what a user types into the edit box. They must not appear anywhere in
    // the trace, although the event that carries them is named there.
    queue(
        R"({"eventName":"buttonClick","eventData":{"buttonName":"button9","editBoxText":"918273"}})");
    run(kTestModes);
    const std::string text = trace();
    EXPECT_NE(text.find("Receiving event 'startPlugin'"), std::string::npos);
    EXPECT_NE(text.find("Receiving event 'buttonClick'"), std::string::npos);
    EXPECT_EQ(text.find("918273"), std::string::npos) << text;
}

TEST_F(NativeServiceTest, GetAndPostAreRelayedAsEventsWithTheBodyInBase64)
{
    // The relay is called directly, without the event loop or a run, and with the service's
    // default mode table.
    const auto service = makeHeapObject<NativeServiceMain>(stream, logger);
    // The length is given because the body contains a zero byte, at which a plain literal would
    // end. The ten bytes also include sequences that are not valid UTF-8, which is why the body
    // cannot travel as JSON text.
    const std::string body("a=\xc3\xa4&b=\x00\xff\x80", 10);
    service->httpPost({"result", "https://bank.example/return", body,
                       "application/x-www-form-urlencoded", "X-Extra: 1"});
    service->httpGet({"_top", "https://bank.example/cancel"});
    ASSERT_EQ(stream->written.size(), 2u);
    Json::Value post = json(stream->written[0]);
    EXPECT_EQ(post["eventName"], "sendHttpPostRequest");
    EXPECT_EQ(base64Decode(post["eventData"]["data"].asString()), body);
    // With the body checked and removed, the remaining members can be compared as one text.
    post["eventData"].removeMember("data");
    EXPECT_EQ(
        MessageService::serialize(post["eventData"]),
        R"({"additionalHeaderLine":"X-Extra: 1","contentType":"application/x-www-form-urlencoded",)"
        R"("target":"result","url":"https://bank.example/return"})");
    EXPECT_EQ(stream->written[1],
              R"({"eventData":{"target":"_top","url":"https://bank.example/cancel"},)"
              R"("eventName":"sendHttpGetRequest"})");
}

class XmlPostTest : public NativeServiceTest {
protected:
    // The pointer is cleared in the destructor's body, while the record still exists. Tests that
    // start over assign a new value to the record, which keeps its address and so keeps the
    // pointer good.
    XmlPostTest() { xmlRecord = &record; }
    ~XmlPostTest() override { xmlRecord = nullptr; }

    void answer(const std::string& data) { queue(event("receiveHttpPostXmlResponse", data)); }
    // Runs the host on pipes with the record's time-out: the extension
    // stays silent until the step ran from the deadline, then answers late.
    void expectTheWaitEndsAtTheDeadline();

    XmlRecord record;
};

TEST_F(XmlPostTest, TheRequestGoesOutWithTheDocumentUnchanged)
{
    // No answer is queued, so the input ends with the request still open. The result must then
    // stay unfinished, and the step must not run.
    queue(kStart);
    run(kXmlModes);
    const std::vector<Json::Value> events = sent();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["eventName"], "sendHttpPostXmlRequest");
    EXPECT_EQ(MessageService::serialize(events[1]["eventData"]),
              "{\"additionalHeaderLine\":\"X-Request: 1\",\"data\":\"<secMsgFromCard>\xc3\xa4"
              "</secMsgFromCard>\",\"timeoutSeconds\":30,\"url\":\"https://bank.example/secmsg\"}");
    ASSERT_EQ(record.results.size(), 1u);
    EXPECT_FALSE(record.results[0]->finished);
    EXPECT_TRUE(record.completed.empty());
}

TEST_F(XmlPostTest, TheAnswerFillsTheResultAndRunsTheStepOnce)
{
    // Success takes the number 200 as status; the string "200" counts as a failure. The error text
    // joins textStatus and errorThrown with " - ", and missing parts are empty, which gives
    // "Request failed:  - " for {} and for null. A failed request is finished all the same.
    struct Case {
        std::string answer;
        bool successful;
        std::string responseText;
        std::string errorText;
    };
    const std::vector<Case> cases = {
        {R"({"status":200,"data":"<secMsgToCard/>"})", true, "<secMsgToCard/>", ""},
        {R"({"status":"200","data":"<x/>","textStatus":"error"})", false, "",
         "Request failed: error - "},
        {R"({"status":500,"data":"<x/>","textStatus":"error","errorThrown":"Internal Server Error"})",
         false, "", "Request failed: error - Internal Server Error"},
        {R"({})", false, "", "Request failed:  - "},
        {R"(null)", false, "", "Request failed:  - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Clears the results and completions of the previous case, so that the counts below belong
        // to this answer alone.
        record = XmlRecord();
        stream = makeHeapObject<MemoryBrowserIoStream>();
        queue(kStart);
        answer(c.answer);
        answer(c.answer); // nothing pending any more: ignored
        run(kXmlModes);
        ASSERT_EQ(record.results.size(), 1u);
        const AsyncHttpResult& result = *record.results[0];
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.successful, c.successful);
        EXPECT_EQ(result.responseText, c.responseText);
        EXPECT_EQ(result.errorText, c.errorText);
        EXPECT_EQ(record.completed, std::vector<size_t>{0});
    }
}

TEST_F(XmlPostTest, ANewRequestMadeByTheStepStaysPendingWithItsOwnStep)
{
    // The first answer completes request 0, whose step makes request 1; the second answer belongs
    // to that one, and the third finds nothing open. If the service forgot the open request only
    // after the step had run, it would lose the new one and "second" would never arrive.
    record.postAgain = 1;
    queue(kStart);
    answer(R"({"status":200,"data":"first"})");
    answer(R"({"status":200,"data":"second"})");
    answer(R"({"status":200,"data":"third"})");
    run(kXmlModes);
    ASSERT_EQ(record.results.size(), 2u);
    EXPECT_EQ(record.results[0]->responseText, "first");
    EXPECT_EQ(record.results[1]->responseText, "second");
    EXPECT_EQ(record.completed, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"guiSetup", "sendHttpPostXmlRequest",
                                                     "sendHttpPostXmlRequest"}));
}

TEST_F(XmlPostTest, ARequestReplacedByTheNextOneIsNeverCompleted)
{
    // Both requests go out before an answer is read, and the service keeps one open request. The
    // single answer therefore fills the second result, the step runs once with index 1, and the
    // first result stays untouched.
    record.postsAtStart = 2;
    queue(kStart);
    answer(R"({"status":200,"data":"answer"})");
    run(kXmlModes);
    ASSERT_EQ(record.results.size(), 2u);
    EXPECT_FALSE(record.results[0]->finished);
    EXPECT_TRUE(record.results[1]->successful);
    EXPECT_EQ(record.results[1]->responseText, "answer");
    EXPECT_EQ(record.completed, std::vector<size_t>{1});
}

TEST_F(XmlPostTest, AnAnswerTheExtensionGaveUpOnCompletesTheRequestAsNotFinished)
{
    queue(kStart);
    // The timedOut flag makes the difference to the failures above: the step runs, but the result
    // is left as not finished, as when the service's own deadline passes.
    answer(R"({"status":0,"data":"","textStatus":"timeout","timedOut":true})");
    answer(R"({"status":200,"data":"late"})"); // nothing pending any more: dropped
    run(kXmlModes);
    ASSERT_EQ(record.results.size(), 1u);
    EXPECT_FALSE(record.results[0]->finished);
    EXPECT_TRUE(record.results[0]->responseText.empty());
    EXPECT_EQ(record.completed, std::vector<size_t>{0});
}

// One frame of the native-messaging pipe.
std::string frame(const std::string& text)
{
    // The length goes ahead of the text in four bytes, lowest first, and each cast keeps the low
    // eight bits. A text of 300 bytes starts with 44, 1, 0, 0, since 300 is 256 + 44.
    const auto n = static_cast<uint32_t>(text.size());
    std::string bytes{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                      static_cast<char>(n >> 24)};
    return bytes + text;
}

void writeAll(int fd, const std::string& bytes)
{
    // Expects one write to take all the bytes. A failed ASSERT leaves this helper but not its
    // caller, which goes on and so still reaches the join of its thread.
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Also a time-out of 0 seconds is a deadline, one that has passed at once.
TEST_F(XmlPostTest, ASilentExtensionEndsTheWaitAtTheDeadlineAndALateAnswerIsDropped)
{
    for (const int32_t seconds : {1, 0}) {
        SCOPED_TRACE(seconds);
        // The record is cleared before the time-out is set, as the assignment puts back the
        // default of 30 seconds.
        record = XmlRecord();
        record.timeoutSeconds = seconds;
        expectTheWaitEndsAtTheDeadline();
    }
}

// Plays the extension on two pipes while the service runs in its own thread, because a deadline
// can pass only while the loop waits for input that stays open. The sequence matters: start, wait
// for the step, late answer, end of input, join, and only then the checks.
void XmlPostTest::expectTheWaitEndsAtTheDeadline()
{
    int toHost[2];
    int fromHost[2];
    ASSERT_EQ(::pipe(toHost), 0);
    ASSERT_EQ(::pipe(fromHost), 0);
    // The logger is shared by both rounds. Searching from this length on keeps the first round's
    // trace from passing for the second's.
    const size_t traced = trace().size();
    std::promise<void> expired;
    // Runs on the host's thread and wakes the test. A promise can be fulfilled once, which fits a
    // step that must run once.
    record.onAnswered = [&expired] { expired.set_value(); };
    // Written before the thread exists; the pipe holds the frame until the service reads it.
    writeAll(toHost[1], frame(kStart));

    // The service reads from the first pipe and writes to the second. The test does not read that
    // second pipe, so what the host sends has to fit into the pipe's buffer.
    const auto service = makeHeapObject<NativeServiceMain>(
        makeHeapObject<StdBrowserIoStream>(toHost[0], fromHost[1]), logger, kXmlModes);
    std::thread host([&service] { service->run(); });
    // The 30 seconds are a limit for a hanging test, far above the 1 or 0 seconds under test. The
    // result is checked with EXPECT, because leaving here with the thread not joined would end the
    // whole test program.
    const bool inTime =
        expired.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(inTime);
    writeAll(toHost[1],
             frame(event("receiveHttpPostXmlResponse", R"({"status":200,"data":"late"})")));
    ::close(toHost[1]); // the end of input ends the loop
    // After the join the record and the trace can be read without a race, and the remaining pipe
    // ends can be closed because the service no longer uses them.
    host.join();
    ::close(toHost[0]);
    ::close(fromHost[0]);
    ::close(fromHost[1]);

    ASSERT_EQ(record.results.size(), 1u);
    EXPECT_FALSE(record.results[0]->finished);
    EXPECT_TRUE(record.results[0]->responseText.empty());
    // One completion, the one from the deadline: the late answer neither ran the step again nor
    // filled in the result.
    EXPECT_EQ(record.completed, std::vector<size_t>{0});
    EXPECT_NE(trace().find("XML POST request not answered in time", traced), std::string::npos);
}

} // namespace
