// The secure-messaging documents: the reader of the server's secMsgToCard
// answers, the secMsgFromCard writer, and the checks that decide which card
// commands may pass.
#include "CardModes/SecMsgFromCardWriter.h"
#include "CardModes/SecMsgToCardCommandSequenceChecker.h"
#include "CardModes/SecMsgToCardDocument.h"
#include "CardModes/SecMsgToCardXmlHandler.h"
#include "Core/Logger.h"
#include "Signing/SecMsgToCardParseException.h"
#include "Signing/XmlParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// Parse errors leave this helper as exceptions, so a test that expects one goes through failure()
// instead.
HeapObjectPtr<SecMsgToCardDocument> read(const std::string& xml)
{
    return SecMsgToCardXmlHandler::parse(Paymorph::PaymorphString::create(xml));
}

// Turns the outcome into text: the parser's message, or "accepted" when nothing was raised. A
// document that is wrongly taken then shows up as "accepted" in the comparison. Exceptions of
// other types are not caught and fail the test.
std::string failure(const std::string& xml)
{
    try {
        read(xml);
    } catch (const SecMsgToCardParseException& e) {
        return e.getMessage();
    }
    return "accepted";
}

// The same through a parser that has read other documents before.
std::string failureThrough(XmlParser& parser, const std::string& xml)
{
    try {
        SecMsgToCardXmlHandler::parse(parser, Paymorph::PaymorphString::create(xml));
    } catch (const SecMsgToCardParseException& e) {
        return e.getMessage();
    }
    return "accepted";
}

// Supplies a valid declaration and root, so a case differs only in the children. A case about the
// root itself has to spell out its whole document.
std::string doc(const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><secMsgToCard>" + children +
           "</secMsgToCard>";
}

// The arguments are inserted without escaping, so markup in them becomes part of the document. The
// body must already be Base64.
std::string command(const std::string& ref, const std::string& message, const std::string& body)
{
    return "<command ref=\"" + ref + "\"><message>" + message + "</message><body>" + body +
           "</body></command>";
}

} // namespace

TEST(SecMsgToCardReader, ReadsModeCommandsAndError)
{
    // The line breaks around the mode element show that white space between elements is accepted.
    // "ALAAAAA=" decodes to the five bytes 00 B0 00 00 00.
    const auto d = read(doc("\n  <mode>SecMsg</mode>\n" + command("1", "Lese", "ALAAAAA=") +
                            command("", "Zwei", "DLAA\nAA A=") +
                            "<error><code>E1</code><message>x</message></error>"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getMode(), SecMsgMode::SecMsg);
    EXPECT_EQ(d->getModeText(), "SecMsg");
    // Fatal on purpose, because getCommand() throws for an index beyond the count.
    ASSERT_EQ(d->getNumberOfCommands(), 2);
    EXPECT_EQ(d->getCommand(0)->getRef(), "1");
    EXPECT_EQ(d->getCommand(0)->getMessage(), "Lese");
    EXPECT_EQ(d->getCommand(0)->getCommand().toHexString(), "00B0000000");
    EXPECT_EQ(d->getCommand(1)->getRef(), "");
    // Line breaks and blanks in the Base64 text are skipped.
    EXPECT_EQ(d->getCommand(1)->getCommand().toHexString(), "0CB0000000");
    // The reader takes an error element in a SecMsg document. Refusing that combination is left to
    // the sequence checker, which records 803 for it.
    EXPECT_TRUE(d->hasError());
    EXPECT_EQ(d->getErrorCode(), "E1");
    EXPECT_EQ(d->getErrorMessage(), "x");
}

TEST(SecMsgToCardReader, TextsAndNamesFollowTheGrammar)
{
    struct Case {
        const char* what;
        std::string xml;
        std::string modeText; // or the failure text
    };
    // The text of a nested element is joined in document order, so "Sec" and "Msg" give a valid
    // mode. Prefixes and attributes must not affect the result.
    const Case cases[] = {
        {"markup in a text element adds its text", doc("<mode>Sec<x>Msg</x></mode>"), "SecMsg"},
        {"names compared by local name",
         "<s:secMsgToCard xmlns:s=\"urn:x\"><s:mode>EndSecMsg</s:mode></s:secMsgToCard>",
         "EndSecMsg"},
        {"other attributes ignored", doc("<mode a=\"1\">EndSecMsgWithSig</mode>"),
         "EndSecMsgWithSig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = read(c.xml);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->getModeText(), c.modeText);
    }
}

TEST(SecMsgToCardReader, FormatErrorsNameTheElements)
{
    struct Case {
        const char* what;
        std::string xml;
        std::string message;
    };
    // The wording depends on the position: "Wrong element" when another element stands where a
    // fixed one is due, "No sibbling element" when the parent ends too early, and "Unexpected
    // element" when something follows the error element. The mode text is compared exactly, with
    // no trimming and no change of case, so " SecMsg" and "secmsg" both fail and are quoted in the
    // message.
    const Case cases[] = {
        {"command first", doc(command("1", "m", "AA==")),
         "Wrong element 'command' was found instead of 'mode'"},
        {"empty root", doc(""), "No sibbling element was found instead of 'mode'"},
        {"message before code", doc("<mode>EndSecMsg</mode><error><message>x</message></error>"),
         "Wrong element 'message' was found instead of 'code'"},
        {"command after error",
         doc("<mode>EndSecMsg</mode><error><code>1</code><message>x</message></error>" +
             command("1", "m", "AA==")),
         "Unexpected element 'command'"},
        {"two errors",
         doc("<mode>EndSecMsg</mode><error><code>1</code><message>x</message></error>"
             "<error><code>1</code><message>x</message></error>"),
         "Unexpected element 'error'"},
        {"command without body", doc("<mode>SecMsg</mode><command><message>m</message></command>"),
         "No sibbling element was found instead of 'body'"},
        {"wrong root", "<secMsgFromCard><mode>SecMsg</mode></secMsgFromCard>",
         "Wrong element 'secMsgFromCard' was found instead of 'secMsgToCard'"},
        {"mode in lower case", doc("<mode>secmsg</mode>"),
         "SecMsgToCardDocument: invalid mode parameter 'secmsg'"},
        {"empty mode", doc("<mode/>"), "SecMsgToCardDocument: invalid mode parameter ''"},
        {"blank around the mode", doc("<mode> SecMsg</mode>"),
         "SecMsgToCardDocument: invalid mode parameter ' SecMsg'"},
    };
    // The mode reads every answer of a run through one parser: a failed
    // document must leave nothing behind for the next one.
    const auto shared = XmlParser::create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failure(c.xml), c.message);
        // The fresh parser and the shared one must give the same message, so an earlier failure
        // may not change a later one.
        EXPECT_EQ(failureThrough(*shared, c.xml), c.message);
        // A valid document right after the failed one. One command with ref 7 and the bytes 00 A4
        // (from "AKQ=") shows that no half-read command of the failed document was carried over.
        const auto next = SecMsgToCardXmlHandler::parse(
            *shared, Paymorph::PaymorphString::create(
                         doc("<mode>SecMsg</mode>" + command("7", "m", "AKQ="))));
        ASSERT_TRUE(next);
        ASSERT_EQ(next->getNumberOfCommands(), 1);
        EXPECT_EQ(next->getCommand(0)->getRef(), "7");
        EXPECT_EQ(next->getCommand(0)->getCommand().toHexString(), "00A4");
    }
    // A plain-text answer is no XML. Only the start of the message is compared, and its position
    // and detail are left open.
    EXPECT_EQ(failure("Internal Server Error").rfind("Parse error on line ", 0), 0u);
}

TEST(SecMsgToCardReader, TextStaysUtf8)
{
    // The literal is split before "e" because a hex escape takes in every hex digit that follows,
    // so "\x9fe" would be read as one escape. The bytes must come back unchanged, both from the
    // attribute and from the element text.
    const auto d = read(doc("<mode>SecMsg</mode>" + command("r\xc3\xa4",
                                                            "Gr\xc3\xbc\xc3\x9f"
                                                            "e",
                                                            "AA==")));
    EXPECT_EQ(d->getCommand(0)->getRef(), "r\xc3\xa4");
    EXPECT_EQ(d->getCommand(0)->getMessage(), "Gr\xc3\xbc\xc3\x9f"
                                              "e");
}

TEST(SecMsgToCardDocument, ModeAndIndexChecks)
{
    SecMsgToCardDocument d;
    // The mode is case-sensitive here as well, and an unknown text is refused when it is set, not
    // when it is read.
    EXPECT_THROW(d.setMode("ENDSECMSG"), SecMsgToCardParseException);
    d.setMode("EndSecMsgWithSig");
    EXPECT_EQ(d.getMode(), SecMsgMode::EndSecMsgWithSig);
    d.addCommand();
    EXPECT_TRUE(d.getCommand(0));
    // With one command in the document, index 0 is the only valid one; -1 and 1 are its direct
    // neighbours on either side.
    for (const int32_t index : {-1, 1}) {
        try {
            d.getCommand(index);
            // Reached only if getCommand() did not throw. It records the failure and lets the loop
            // try the other index.
            ADD_FAILURE() << index;
        } catch (const SecMsgToCardParseException& e) {
            EXPECT_EQ(
                e.getMessage(),
                "SecMsgToCardDocument::getCommand(int index): Parameter 'index' out of range.");
        }
    }
}

namespace {

// Builds a document without XML, so the checker can be tried with combinations apart from the
// reader's rules. An empty hex text adds a command of no bytes, and withError sets just the flag,
// without a code or message. An unknown mode throws in setMode().
HeapObjectPtr<SecMsgToCardDocument> documentOf(const std::string& mode,
                                               const std::vector<std::string>& hexCommands,
                                               bool withError = false)
{
    auto d = makeHeapObject<SecMsgToCardDocument>();
    d->setMode(mode);
    for (const std::string& hex : hexCommands) {
        d->addCommand()->setCommand(ByteArray::fromHex(hex));
    }
    d->setHasError(withError);
    return d;
}

// A copy of the checker's final state, taken because the checker lives only inside check(). The
// code is 0 when there is no error.
struct CheckResult {
    bool hasError;
    int32_t code;
    bool secureMessagingOn;
    std::string trace;
};

// One checker sees the documents in order, so secure messaging switched on by one document and an
// error recorded in it still hold for the next. Passing the documents in separate calls would lose
// that state.
CheckResult check(const std::vector<HeapObjectPtr<SecMsgToCardDocument>>& documents)
{
    // A new logger for each check keeps the trace free of lines from earlier cases.
    const auto logger = makeHeapObject<Logger>();
    SecMsgToCardCommandSequenceChecker checker(logger);
    for (const auto& d : documents) {
        checker.checkDocument(*d);
    }
    return {checker.hasError(), checker.getErrorCode(), checker.isSecureMessagingOn(),
            logger->getTraceText()};
}

} // namespace

TEST(SecMsgToCardCommandSequenceChecker, CommandsBeforeAndAfterSecureMessaging)
{
    // Seven bytes of prefix and an eight-byte reference. The length byte 0A covers ten bytes: 83,
    // 08 and the reference.
    const std::string carKeyRef = "002281B60A8308" + std::string("0102030405060708");
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> documents; // commands of SecMsg documents
        int32_t code;                                    // 0: no error
        bool secureMessagingOn;
        const char* traced; // a line the trace holds
    };
    // Some entries must match in full: 00A4000C passes, and one more byte makes it 804. Others
    // match by their beginning, so bytes may follow, but a command shorter than the prefix fails:
    // 002281B60A83 has six of the seven bytes. The first secure-messaging command switches the
    // state on. From then on a plain command is 805 even if it was allowed before, while 0CA4000C
    // passes by its class without an entry in the list.
    const Case cases[] = {
        {"SEL_MF exactly", {{"00A4000C"}}, 0, false, "Allowed card command: SEL_MF"},
        {"one byte more than SEL_MF", {{"00A4000C00"}}, 804, false, "command invalid"},
        {"the key reference prefix",
         {{carKeyRef}},
         0,
         false,
         "Allowed card command: MANAGE_SE (SET_KEY_REF_CAR)"},
        {"shorter than a prefix", {{"002281B60A83"}}, 804, false, "command invalid"},
        {"every exact entry",
         {{"00A4020C020003", "00A4020C022F02", "00A4020C022F03", "00A4040C06D27600006601",
           "00B2010400", "00B0000000", "0084000000", "0022F301", "0022F302", "00200081"}},
         0,
         false,
         "Allowed card command: VERIFY EMPTY DS-PIN"},
        {"mutual authenticate by its prefix",
         {{"0082001240"}},
         0,
         false,
         "Allowed card command: MUTUAL_AUTHENTICATE"},
        {"secure messaging at once, then plain SEL_MF",
         {{"0CB0000000"}, {"00A4000C"}},
         805,
         true,
         "invalid command: secure messaging command expected"},
        {"a proprietary secure-messaging class",
         {{"8CB0000000"}, {"0CA4000C"}},
         0,
         true,
         "command valid"},
        {"an empty command", {{""}}, 804, false, "invalid command: command is empty"},
        {"first invalid, second valid: 804 stays",
         {{"00DA000000", "00A4000C"}},
         804,
         false,
         "Allowed card command: SEL_MF"},
        {"804 stays after a later 805",
         {{"00DA000000"}, {"0CB00000"}, {"00A4000C"}},
         804,
         true,
         "secure messaging command expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HeapObjectPtr<SecMsgToCardDocument>> documents;
        for (const auto& commands : c.documents) {
            documents.push_back(documentOf("SecMsg", commands));
        }
        const CheckResult r = check(documents);
        // The code is that of the first error. In the last row 00DA000000 records 804, and the
        // plain command after 0CB00000 would be 805 but does not replace it. Later commands are
        // still checked and traced, which is how a valid one can appear in the trace of a failed
        // run.
        EXPECT_EQ(r.hasError, c.code != 0);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.secureMessagingOn, c.secureMessagingOn);
        // Looks for one line anywhere in the trace. On failure the whole trace is printed, since
        // the code alone does not say which command was refused.
        EXPECT_NE(r.trace.find(c.traced), std::string::npos) << r.trace;
    }
}

TEST(SecMsgToCardCommandSequenceChecker, DocumentRules)
{
    // 64 hex digits, which are 32 bytes and match the length byte 20 in front of them.
    const std::string hash32(64, 'A');
    const std::string sigCommand = "0C2A90A0"
                                   "26"
                                   "81"
                                   "24"
                                   "90"
                                   "20" +
                                   hash32;
    struct Case {
        const char* what;
        HeapObjectPtr<SecMsgToCardDocument> document;
        int32_t code;
        const char* traced;
    };
    // 803 stands for a broken rule of the document, 804 for a refused command. The plain SEL_MF is
    // fine in SecMsg but refused in EndSecMsgWithSig, where the one command must be the signature
    // command. In the last row the error element gives 803 first, and the plain command after
    // secure messaging is still traced but does not change the code.
    const Case cases[] = {
        {"SecMsg with an error element and a valid command",
         documentOf("SecMsg", {"00A4000C"}, true), 803,
         "Only EndSecMsg document can contain error message."},
        {"SecMsg without commands", documentOf("SecMsg", {}), 803,
         "Command elements are required for mode SecMsg"},
        {"InitSecMsg without commands", documentOf("InitSecMsg", {}), 803,
         "Command elements are required for mode InitSecMsg"},
        {"EndSecMsg with an error and no command", documentOf("EndSecMsg", {}, true), 0, ""},
        {"EndSecMsg with a command", documentOf("EndSecMsg", {"00A4000C"}), 803,
         "Command elements are not allowed for mode EndSecMsg."},
        {"EndSecMsgWithSig with two commands",
         documentOf("EndSecMsgWithSig", {sigCommand, sigCommand}), 803,
         "Mode EndSecMsgWithSig must have exactly 1 command."},
        {"EndSecMsgWithSig with an error", documentOf("EndSecMsgWithSig", {sigCommand}, true), 803,
         "Only EndSecMsg document can contain error message."},
        {"EndSecMsgWithSig with a plain command", documentOf("EndSecMsgWithSig", {"00A4000C"}), 804,
         "command invalid"},
        {"SecMsg: the commands are checked after the rule fails",
         documentOf("SecMsg", {"0CB0000000", "00A4000C"}, true), 803,
         "secure messaging command expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CheckResult r = check({c.document});
        EXPECT_EQ(r.code, c.code);
        // An empty expected text is found in any trace, so the row without an error checks the
        // code alone.
        EXPECT_NE(r.trace.find(c.traced), std::string::npos) << r.trace;
    }
}

TEST(SecMsgToCardCommandSequenceChecker, TheSignatureCommandYieldsItsHashValue)
{
    // Neighbouring bytes differ, so a hash value read one byte too early or too late would not
    // compare equal.
    const std::string hash = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF";
    struct Case {
        const char* what;
        std::string command;
        bool valid;
        std::string hashValue;
    };
    // The byte at index 7 must be 90, index 8 holds the length L and the hash value starts at
    // index 9. With L = 20 (hex) the command needs 9 + 32 = 41 bytes. L = 21 asks for 33 where 32
    // are left and is refused, while bytes beyond the hash value are ignored. Nine bytes with L =
    // 0 are valid and give an empty value; eight bytes do not reach L and are refused.
    const Case cases[] = {
        {"41 bytes, L = 20",
         "0C2A90A0268124902"
         "0" +
             hash,
         true, hash},
        {"L = 21 is beyond the command",
         "0C2A90A0268124902"
         "1" +
             hash,
         false, ""},
        {"data after the hash value",
         "0C2A90A0268124902"
         "0" +
             hash + "00",
         true, hash},
        {"L = 0 in nine bytes",
         "0C2A90A000810090"
         "00",
         true, ""},
        {"plain class",
         "002A90A0268124902"
         "0" +
             hash,
         false, ""},
        {"no hash-code object",
         "0C2A90A0268124912"
         "0" +
             hash,
         false, ""},
        {"eight bytes", "0C2A90A000810090", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The checker accepts a null logger and then works without a trace. A new one for each row
        // keeps the error and the secure-messaging state of one row out of the next.
        SecMsgToCardCommandSequenceChecker checker(nullptr);
        SecMsgToCardCommand command;
        command.setCommand(ByteArray::fromHex(c.command));
        checker.checkSignatureCommand(command);
        EXPECT_EQ(checker.hasError(), !c.valid);
        EXPECT_EQ(checker.getErrorCode(), c.valid ? 0 : 804);
        // Empty both for a refused command and for L = 0, so a caller has to look at hasError() to
        // tell the two apart.
        EXPECT_EQ(checker.getHashValue().toHexString(), c.hashValue);
        // A valid signature command switches secure messaging on by itself. The class byte alone
        // is not enough: the row with 91 in place of 90 has class 0C and leaves it off.
        EXPECT_EQ(checker.isSecureMessagingOn(), c.valid);
    }
    // After secure messaging an invalid signature command records 805.
    SecMsgToCardCommandSequenceChecker checker(nullptr);
    SecMsgToCardCommand on;
    on.setCommand(ByteArray::fromHex("0CB0000000"));
    // This switches the state on, which is the sole difference from the table rows, where a bad
    // signature command gives 804.
    checker.checkCommand(on);
    SecMsgToCardCommand bad;
    bad.setCommand(ByteArray::fromHex("0C2A90A0"));
    checker.checkSignatureCommand(bad);
    EXPECT_EQ(checker.getErrorCode(), 805);
}

TEST(SecMsgToCardCommandSequenceChecker, SecureMessagingClassBits)
{
    // The low half of the class byte must be C; the high half may vary, as 1C and FC show.
    for (const char* hex : {"0C", "1C", "8C", "FC"}) {
        EXPECT_TRUE(
            SecMsgToCardCommandSequenceChecker::isSecureMessagingApdu(ByteArray::fromHex(hex)))
            << hex;
    }
    // 08 has just one of the two bits, and 0D has both but one bit more, so the whole low half is
    // compared. C0 has the C in the wrong half. A command of no bytes is answered with false, not
    // with an error.
    for (const char* hex : {"", "00", "08", "0D", "C0"}) {
        EXPECT_FALSE(
            SecMsgToCardCommandSequenceChecker::isSecureMessagingApdu(ByteArray::fromHex(hex)))
            << hex;
    }
}

TEST(SecMsgFromCardWriter, WritesTheAnswerDocument)
{
    struct Case {
        const char* what;
        std::string postData;
        std::string ref;
        std::string message;
        std::string expected; // between the declaration and the end tag
    };
    // Post data and message end up as UTF-8 by different paths. The single byte E4 in the post
    // data becomes C3 A4. A message that is already valid UTF-8 stays as it is, and one that is
    // not, such as the single byte FC, is read as ISO-8859-1 and becomes C3 BC. Quotes are escaped
    // in the ref because it is an attribute. "kAA=" is the Base64 text of 90 00.
    const Case cases[] = {
        {"empty post data", "", "1", "Lese",
         "<additionalPostData></additionalPostData><mode>SecMsg</mode><response "
         "ref=\"1\"><message>Lese</message><body>kAA=</body></response>"},
        {"markup escaped", "a&b", "q\"<>", "x&y",
         "<additionalPostData>a&amp;b</additionalPostData><mode>SecMsg</mode><response "
         "ref=\"q&quot;&lt;&gt;\"><message>x&amp;y</message><body>kAA=</body></response>"},
        {"8-bit post data as UTF-8; a UTF-8 message unchanged", "\xe4", "r",
         "Gr\xc3\xbc\xc3\x9f"
         "e",
         "<additionalPostData>\xc3\xa4</additionalPostData><mode>SecMsg</mode><response "
         "ref=\"r\"><message>Gr\xc3\xbc\xc3\x9f"
         "e</message><body>kAA=</body></response>"},
        {"a message that is no UTF-8 read as ISO-8859-1", "", "r", "\xfc",
         "<additionalPostData></additionalPostData><mode>SecMsg</mode><response "
         "ref=\"r\"><message>\xc3\xbc</message><body>kAA=</body></response>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Post data and mode are given once and stand before the responses. Empty post data still
        // yields its element, as a start and an end tag.
        SecMsgFromCardWriter writer(c.postData, "SecMsg");
        writer.appendResponse(c.ref, c.message, ByteArray::fromHex("9000"));
        // finish() adds the end tag of the root, so the text is a complete document only after
        // this call. The comparison covers every character, including the lower-case utf-8 in the
        // declaration.
        EXPECT_EQ(writer.finish(), "<?xml version=\"1.0\" encoding=\"utf-8\"?><secMsgFromCard>" +
                                       c.expected + "</secMsgFromCard>");
    }
}

TEST(SecMsgFromCardWriter, ResponsesFollowTheCommandOrder)
{
    SecMsgFromCardWriter writer("", "InitSecMsg");
    writer.appendResponse("a", "1", ByteArray::fromHex("01029000"));
    // An answer of two bytes, 69 82, is written like a longer one: the writer puts the bytes into
    // the body as they are, and "aYI=" is their Base64 text.
    writer.appendResponse("b", "2", ByteArray::fromHex("6982"));
    const std::string xml = writer.finish();
    // The searched text runs from the mode to the end tag without a gap, so it also shows that
    // nothing stands between the two responses or after them.
    EXPECT_NE(xml.find("<mode>InitSecMsg</mode><response ref=\"a\"><message>1</message><body>"
                       "AQKQAA==</body></response><response ref=\"b\"><message>2</message>"
                       "<body>aYI=</body></response></secMsgFromCard>"),
              std::string::npos);
}
