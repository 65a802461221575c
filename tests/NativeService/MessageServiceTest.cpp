/*
 * Drives MessageService against a stream held in memory and a logger that records its lines, so
 * that both the bytes exchanged and the trace can be compared exactly. A test queues a text in the
 * stream's incoming list and calls receive(), or calls send() and looks at written; the static
 * serialize() and parse() are also tested alone. Much of the code is about what the trace may
 * show: hidden parameters appear as their length, and typed input or unreadable text leaves
 * nothing but the message length. The last test covers wiping typed text from a message in memory.
 */
#include "MessageService.h"

#include "ChannelTestSupport.h"
#include "EventMessage.h"

#include "Core/Logger.h"
#include "Core/PluginVersion.h"
#include "Core/Registry.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;
using namespace NativeServiceTest;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// The members are initialized in the order they are declared, so stream and logger have to stand
// before service, whose initializer passes both on. The test keeps its own handles and can look
// into them after the service has used them.
struct Channel {
    HeapObjectPtr<MemoryBrowserIoStream> stream = makeHeapObject<MemoryBrowserIoStream>();
    HeapObjectPtr<RecordingLogger> logger = makeHeapObject<RecordingLogger>();
    HeapObjectPtr<MessageService> service = makeHeapObject<MessageService>(stream, logger);
};

Json::Value textValue(std::string_view bytes)
{
    // The constructor with a begin and an end pointer keeps zero bytes inside the text; one that
    // takes a C string would stop at the first, as in the control character case with \x01\x00.
    return Json::Value(bytes.data(), bytes.data() + bytes.size());
}

} // namespace

TEST(MessageService, WritesTheHostInfoEventInItsExactBytes)
{
    Channel channel;
    Json::Value data(Json::objectValue);
    data["version"] = std::string(kPluginVersion);
    channel.service->send(makeEventMessage("nativeHostInfo", data));

    ASSERT_EQ(channel.stream->written.size(), 1u);
    // The whole text is compared, so spacing and member order count too: no blanks, and eventData
    // before eventName.
    EXPECT_EQ(channel.stream->written[0],
              R"({"eventData":{"version":"3.1.19.0"},"eventName":"nativeHostInfo"})");
}

TEST(MessageService, SerializesCompactlyWithMembersInByteOrder)
{
    Json::Value value(Json::objectValue);
    value["b"] = Json::Value(Json::arrayValue);
    value["b"].append(1);
    value["b"].append(-2.5);
    value["b"].append(Json::Value());
    value["B"] = true;
    value["\xc3\xa4"] = Json::Value(Json::objectValue); // 'ä' sorts after every ASCII name
    value["a"] = "x";
    // Order goes by byte value: B is 0x42, a is 0x61, b is 0x62 and the first byte of the last
    // name is 0xc3. Array elements keep the order in which they were appended.
    EXPECT_EQ(MessageService::serialize(value),
              "{\"B\":true,\"a\":\"x\",\"b\":[1,-2.5,null],\"\xc3\xa4\":{}}");
}

TEST(MessageService, EscapesOnlyQuotesBackslashesAndControlCharacters)
{
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80",
         "M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xff\xfe\xc3", "\xff\xfe\xc3"}, // no UTF-8: still unchanged
        {"\x7f/", "\x7f/"},
        {"\"\\", "\\\"\\\\"},
        {"\n\r\t", "\\n\\r\\t"},
        {std::string("\x01\x00", 2), "\\u0001\\u0000"},
    };
    for (const auto& c : cases) {
        // Writing and reading are checked against the same pair, so a byte that is not UTF-8 has
        // to survive both directions and not just come out as it went in on one side.
        EXPECT_EQ(MessageService::serialize(textValue(c.text)), "\"" + c.written + "\"");
        // ... and read back as they were.
        EXPECT_EQ(MessageService::parse("\"" + c.written + "\"").asString(), c.text);
    }
}

TEST(MessageService, ReadsCommentsAndAnyValueAtTheTop)
{
    const struct {
        std::string text;
        std::string value;
    } cases[] = {
        {"/* from the extension */ {\"eventName\":\"getNativeHostInfo\"}",
         "{\"eventName\":\"getNativeHostInfo\"}"},
        {"// line comment\n[1,2]", "[1,2]"},
        {"\"text\"", "\"text\""},
        {"42", "42"},
        {"null", "null"},
    };
    for (const auto& c : cases) {
        Channel channel;
        channel.stream->incoming.push_back(c.text);
        // The received value is compared in its serialized form, which lets one table hold
        // objects, arrays and plain values; comments and the blanks around them are gone by then.
        EXPECT_EQ(MessageService::serialize(channel.service->receive()), c.value) << c.text;
    }
}

TEST(MessageService, EscapedSurrogatesWithoutTheirPartnerBecomeReplacementCharacters)
{
    const struct {
        std::string json;
        std::string_view utf8;
    } cases[] = {
        {"\"A\\ud83d\\ude00\"", "A\U0001F600"},
        {"\"a\\ude00b\"", "a\uFFFDb"},          // lone low
        {"\"a\\uD83Db\"", "a\uFFFDb"},          // lone high
        {"\"a\\ud83d\\u0041\"", "a\uFFFDA"},    // high before no low
        {"\"\\ude00\\ud83d\"", "\uFFFD\uFFFD"}, // reversed pair
        {"\"a\\ud83d\"", "a\uFFFD"},            // high at the end
        {"\"\\\\ud83d\"", "\\ud83d"},           // an escaped backslash
        {"\"\\u00e4\\u20ac\"", "\u00E4\u20AC"},
    };
    for (const auto& c : cases) {
        Channel channel;
        // Inside an array the text takes the road through receive() as a nested value; the parse()
        // call below reads the same text at the top level.
        channel.stream->incoming.push_back("[" + c.json + "]");
        EXPECT_EQ(channel.service->receive()[0], textValue(c.utf8)) << c.json;
        EXPECT_EQ(MessageService::parse(c.json), textValue(c.utf8)) << c.json;
    }
}

TEST(MessageService, TextsThatAreNoJsonAreParseErrors)
{
    // However a text breaks the rules, the caller sees one and the same error text. The last entry
    // puts a lone surrogate before the deep nesting, so a text that needs both the surrogate
    // treatment and the depth limit also has to end in this error.
    for (const std::string& text :
         {std::string("{"), std::string("abc"), std::string("{\"a\":}"), std::string("[1,2,]"),
          std::string("'single'"), nestedArrays(1001),
          "[\"\\ud800\"," + nestedArrays(1001) + "]"}) {
        Channel channel;
        channel.stream->incoming.push_back(text);
        EXPECT_EQ(failureOf([&] { channel.service->receive(); }),
                  "Browser communication failed. Parse error")
            << text.substr(0, 40);
    }
}

TEST(MessageService, TracesBothDirections)
{
    Channel channel;
    channel.stream->incoming.push_back("{\"eventName\":\"stopPlugin\"}");
    channel.service->receive();
    channel.service->send(makeEventMessage("guiSetup", Json::Value()));

    // The lengths count the bytes of the JSON text without any frame header:
    // {"eventName":"stopPlugin"} has 13 bytes up to the value, 12 for the quoted name and 1 for
    // the closing brace, together 26.
    EXPECT_EQ(
        channel.logger->lines,
        (std::vector<std::string>{"DBG Receiving message from browser: length=26, "
                                  "Message={\"eventName\":\"stopPlugin\"}",
                                  "DBG Sending message to browser: length=41, "
                                  "Message={\"eventData\":null,\"eventName\":\"guiSetup\"}"}));
}

TEST(MessageService, ThePagesPostDataAndTheResultBodyStayOutOfTheTrace)
{
    Channel channel;
    // The same secret is sent through three places: a parameter of a received start, an XML
    // element inside a sent string, and the data member of a sent result.
    channel.stream->incoming.push_back(
        R"({"eventName":"startPlugin","eventData":{"inputParameters":{"additionalpostdata":"tok"}}})");
    channel.service->receive();
    Json::Value xml(Json::objectValue);
    xml["data"] = "<secMsgFromCard><additionalPostData>tok</additionalPostData></secMsgFromCard>";
    channel.service->send(makeEventMessage("sendHttpPostXmlRequest", xml));
    Json::Value post(Json::objectValue);
    post["data"] = "UmV0dXJuQ29kZT0w";
    channel.service->send(makeEventMessage("sendHttpPostRequest", post));

    ASSERT_EQ(channel.logger->lines.size(), 3u);
    for (const std::string& line : channel.logger->lines) {
        EXPECT_EQ(line.find("tok"), std::string::npos) << line;
        EXPECT_EQ(line.find("UmV0dXJuQ29kZT0w"), std::string::npos) << line;
    }
    // The raw string needs the delimiter j because the text itself contains a closing parenthesis
    // followed by a quote, which would end a plain raw string there.
    EXPECT_NE(channel.logger->lines[0].find(R"j("additionalpostdata":"(hidden, 3 characters)")j"),
              std::string::npos);
    EXPECT_NE(channel.logger->lines[1].find("<additionalPostData>(hidden, 3 characters)<"),
              std::string::npos);
    EXPECT_NE(channel.logger->lines[2].find(R"j("data":"(hidden, 16 characters)")j"),
              std::string::npos);
}

TEST(MessageService, EveryParameterHiddenInTracesIsHiddenInAReceivedMessage)
{
    for (const std::string name : {"additionalpostdata", "AdditionalPostData", "pkcs12uploadfile",
                                   "pkcs12uploadsalt", "hhdtan", "secodertanac", "hhdrawanswer"}) {
        Channel channel;
        channel.stream->incoming.push_back(R"({"eventData":{"inputParameters":{")" + name +
                                           R"(":"tok","mode":"sign"}},"eventName":"startPlugin"})");
        channel.service->receive();
        ASSERT_EQ(channel.logger->lines.size(), 1u);
        EXPECT_NE(channel.logger->lines[0].find("\"" + name + "\":\"(hidden, 3 characters)\""),
                  std::string::npos)
            << channel.logger->lines[0];
        // The harmless neighbour must stay readable, so dropping the whole message from the line
        // would not pass as masking.
        EXPECT_NE(channel.logger->lines[0].find("\"mode\":\"sign\""), std::string::npos);
    }
}

TEST(MessageService, AHiddenParameterIsMaskedByTheNameTheReaderDecodes)
{
    // Each case brings the text to receive, the secret that must not be in the line and the masked
    // form that must be.
    for (const HiddenMemberCase& c : hiddenMemberCases()) {
        SCOPED_TRACE(c.what);
        Channel channel;
        channel.stream->incoming.push_back(c.text);
        channel.service->receive();
        ASSERT_EQ(channel.logger->lines.size(), 1u);
        const std::string& line = channel.logger->lines[0];
        EXPECT_EQ(line.find(c.secret), std::string::npos) << line;
        EXPECT_NE(line.find(c.shown), std::string::npos) << line;
        // With start position 0, rfind() can match just at the beginning, so this tests how the
        // line starts. The length is that of the text as received, not of the masked text that
        // follows it.
        EXPECT_EQ(line.rfind("DBG Receiving message from browser: length=" +
                                 std::to_string(c.text.size()) + ", Message=",
                             0),
                  0u)
            << line;
    }
}

// The reader decodes no member of a text that is no JSON, so nothing tells
// where a secret in it stands.
TEST(MessageService, ATextThatIsNoJsonIsTracedByItsLengthAlone)
{
    // Both texts hold the complete member with its value; one lacks the closing brace and the
    // other has a comma too many. The comparison of all lines below also rules out a second line
    // that would quote the text.
    for (const std::string text : {R"({"additionalpostdata": "Q7xZ9kP2mW4v")",
                                   R"({"additionalpostdata":"Q7xZ9kP2mW4v",})"}) {
        Channel channel;
        channel.stream->incoming.push_back(text);
        EXPECT_EQ(failureOf([&] { channel.service->receive(); }),
                  "Browser communication failed. Parse error");
        EXPECT_EQ(channel.logger->lines,
                  (std::vector<std::string>{"DBG Receiving message from browser: length=" +
                                            std::to_string(text.size())}));
    }
}

TEST(MessageService, TypedInputUnderAnEscapedNameIsTracedByItsLengthAlone)
{
    for (
        const std::string click :
        {R"({"eventData":{"buttonName":"button1","edit\u0042oxText":"4711"},"eventName":"buttonClick"})",
         R"({"eventData":{"buttonName":"button1","editBoxText" : "4711"},"eventName":"buttonClick"})"}) {
        Channel channel;
        channel.stream->incoming.push_back(click);
        // The reader decodes the escaped letter and skips the blank before the colon, so the typed
        // text arrives under editBoxText in both spellings. The trace has to go by this decoded
        // name, as a search for the usual spelling would find neither.
        EXPECT_EQ(channel.service->receive()["eventData"]["editBoxText"], "4711");
        EXPECT_EQ(channel.logger->lines,
                  (std::vector<std::string>{"DBG Receiving message from browser: length=" +
                                            std::to_string(click.size())}));
    }
}

TEST(MessageService, TypedInputIsTracedByItsLengthAlone)
{
    Channel channel;
    const std::string click =
        "{\"eventData\":{\"buttonName\":\"button1\",\"editBoxText\":\"4711\"},"
        "\"eventName\":\"buttonClick\"}";
    channel.stream->incoming.push_back(click);
    const Json::Value message = channel.service->receive();

    EXPECT_EQ(message["eventData"]["editBoxText"].asString(), "4711");
    // Unlike a hidden parameter, typed text takes the whole message out of the line, button name
    // included; there is no Message= part with a mask.
    EXPECT_EQ(channel.logger->lines,
              (std::vector<std::string>{"DBG Receiving message from browser: length=" +
                                        std::to_string(click.size())}));
}

// The host's logger keeps the lines of whole messages only for its trace
// file; without one they are not even built, as a large message would
// otherwise stay in the trace in memory for the rest of the run.
TEST(MessageService, TheHostsLoggerGetsMessageLinesOnlyWithATraceFile)
{
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile);
        const ZsTest::SettingsSandbox sandbox;
        // The setting is written before the Logger is made, so it is already there whenever the
        // logger looks for it. The sandbox is new in each pass, which keeps the first pass without
        // a trace file.
        if (withFile) {
            writeRegistryString(Platform::SettingsHive::CurrentUser,
                                std::string(RegistryHolder::ProductKey), "TraceFile",
                                (sandbox.folder() / "trace.txt").string());
        }
        const auto logger = makeHeapObject<Logger>();
        const auto stream = makeHeapObject<MemoryBrowserIoStream>();
        const auto service = makeHeapObject<MessageService>(stream, logger);
        stream->incoming.push_back("{\"eventName\":\"stopPlugin\"}");
        service->receive();
        service->send(Json::Value(1));
        const std::string trace = logger->getTraceText();
        // Comparing the result of the search with withFile covers both passes at once: the line
        // has to be there with a trace file and absent without one.
        EXPECT_EQ(trace.find("Receiving message from browser: length=26, "
                             "Message={\"eventName\":\"stopPlugin\"}\n") != std::string::npos,
                  withFile);
        EXPECT_EQ(trace.find("Sending message to browser: length=1, Message=1\n") !=
                      std::string::npos,
                  withFile);
    }
}

TEST(MessageService, WithoutALoggerNothingIsTraced)
{
    const auto stream = makeHeapObject<MemoryBrowserIoStream>();
    // A null logger is a permitted argument; both directions must still work with it.
    const auto service = makeHeapObject<MessageService>(stream, nullptr);
    stream->incoming.push_back("{}");
    EXPECT_TRUE(service->receive().isObject());
    service->send(Json::Value(1));
    EXPECT_EQ(stream->written, std::vector<std::string>{"1"});
}

TEST(EventMessage, TheTypedTextIsOverwrittenInPlaceAndNothingElse)
{
    Json::Value message = MessageService::parse(
        R"({"eventName":"buttonClick","eventData":{"buttonName":"button1","editBoxText":"4711"}})");
    // A reference and not a copy: a copied Json::Value has a string buffer of its own, and the
    // wipe of message could not be seen through it.
    const Json::Value& typed = message["eventData"]["editBoxText"];
    const char* before = nullptr;
    const char* end = nullptr;
    ASSERT_TRUE(typed.getString(&before, &end));

    wipeTypedInput(message);
    const char* after = nullptr;
    ASSERT_TRUE(typed.getString(&after, &end));
    // The same address shows that the old bytes themselves were overwritten. Assigning a new
    // string would give the same value but leave the typed text behind in released memory.
    EXPECT_EQ(after, before);
    // The length stays 4 and each digit has become a zero byte.
    EXPECT_EQ(std::string(after, end), std::string(4, '\0'));
    EXPECT_EQ(message["eventData"]["buttonName"], "button1");

    // Messages without typed text, or of another shape, stay as they are.
    for (const std::string text : {R"({"eventData":{"editBoxText":7}})", R"([1])", R"("x")",
                                   R"({"eventData":"editBoxText"})"}) {
        Json::Value other = MessageService::parse(text);
        // Json::Value copies deeply, so a change made to other by the wipe would show in the
        // comparison.
        const Json::Value copy = other;
        wipeTypedInput(other);
        // The shapes are a number in place of the text, an array, a plain string and an eventData
        // that is itself a string; the wipe has to look at the type on each level before it goes
        // deeper.
        EXPECT_EQ(other, copy) << text;
    }
}
