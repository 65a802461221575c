// Secure messaging through the shipped host: the test plays the browser
// extension, posting each secMsgFromCard document to the scripted bank
// server (smbank) on 127.0.0.1, which checks every MAC of the card's
// answers; the card is a simulated SECCOS card with secure messaging.
#include "SigningCardRun.h"

#include "seccosapplet/SecureMessagingApplet.h"
#include "smbank/SmBank.h"
#include "smbank/SmBankServer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace SigningCardRuns;
namespace Image = ZsTest::SeccosImage;
using CardSim::Bytes;
using SmBank::Step;

namespace {

// Goes into every run as AdditionalPostData. The bank has to receive it with each document, while
// the trace may hold neither this text nor the start of its Base64 form.
const std::string kToken = "session=S3cr3tT0k3n";

const CardSim::CommandApdu kSelectMf =
    SmBank::plainCommand(0xA4, 0x00, 0x0C, {0x3F, 0x00}, std::nullopt);
const CardSim::CommandApdu kSelectEfId =
    SmBank::plainCommand(0xA4, 0x02, 0x0C, {0x00, 0x03}, std::nullopt);
const CardSim::CommandApdu kReadRecord = SmBank::plainCommand(0xB2, 0x01, 0x04, {}, 256);
// GET CHALLENGE for 8 bytes, the payload of the secure steps in this file. It goes in unsecured
// form into a step; the secured form that reaches the card begins 0C 84, which the scripted answer
// in the last test relies on.
const CardSim::CommandApdu kChallenge = SmBank::plainCommand(0x84, 0x00, 0x00, {}, 8);

// Base of the step builders below: it sets the kind and leaves the other fields at the defaults of
// Step, so each builder fills in just what its kind needs.
Step kindOnly(Step::Kind kind)
{
    Step step;
    step.kind = kind;
    return step;
}

Step authenticate()
{
    return kindOnly(Step::Kind::Authenticate);
}

// Takes commands in plain form, as SmBank::plainCommand builds them. Each script here puts
// authenticate() before the first secure step.
Step secure(std::vector<CardSim::CommandApdu> commands)
{
    Step step = kindOnly(Step::Kind::Secure);
    step.commands = std::move(commands);
    return step;
}

// A run has a fixed order: make a card with smCard(), insert it into `front`, call runSecMsg(),
// then look at `applet`, `bank` and `posts`. The card is in the reader before the host starts, and
// what a run leaves behind stays in the members until the next one replaces it.
class SecMsgHostTest : public CardHostTest {
protected:
    SecMsgHostTest()
    {
        // The length 5 is given because the command starts with a zero byte; built from the bare
        // literal, the string would end there and be empty.
        parameters["SecMsgFirstCommand"] = b64(std::string("\x00\x84\x00\x00\x00", 5));
        parameters["SecMsgFirstCommandRef"] = "first";
        parameters["SecMsgFirstCommandMessage"] = b64("Verbindung wird aufgebaut");
        parameters["SecMsgTimeoutSeconds"] = "30";
        parameters["TransactionDescription"] = b64("Sichere Verbindung zur Bank");
        parameters["AdditionalPostData"] = kToken;
    }

    // Makes a card but does not insert it. The applet is also kept in the fixture so that a test
    // can read its counters after the run; a second call replaces that pointer, so checks on
    // `applet` concern the card made last.
    std::shared_ptr<CardSim::SimulatedCard> smCard(const Image::Options& options = {})
    {
        auto card = Image::make(options);
        applet = std::make_shared<CardSim::SecureMessagingApplet>();
        CardSim::SecureMessagingApplet::install(*card, applet);
        return card;
    }

    // A run of mode "secmsg" against the scripted bank; the pages are
    // answered as `user` says.
    CardRunEnd runSecMsg(std::vector<Step> script, const std::string& flags, const User& user)
    {
        bank = std::make_shared<SmBank::Bank>(std::move(script));
        server = std::make_unique<SmBank::Server>(bank);
        // The address is known only once the server exists, and it must be in `parameters` before
        // they are copied for the page on the next line.
        parameters["SecMsgURL"] = server->url();
        // A copy, so that the type, mode and flags of this run do not stay in `parameters` for a
        // later run of the same test.
        std::map<std::string, std::string> page = parameters;
        page["Type"] = kSecoder;
        page["Mode"] = "secmsg";
        page["ModeFlags"] = flags;
        std::unique_ptr<ZsTools::NativeMessagingDriver> driver = startHost(settings);
        driver->send(startPluginEvent(page));
        CardRunEnd end;
        // Plays browser and user until one of two exits: the host posts its result, or `user`
        // gives no button to press. Only the first sets `posted`, which is why tests assert it
        // before they read `result`.
        while (true) {
            const ZsTools::ReceivedMessage message = driver->receiveMessage();
            const std::string name = message.value["eventName"].asString();
            const Json::Value& data = message.value["eventData"];
            if (name == "sendHttpPostRequest") {
                end.posted = true;
                end.result = postedFields(message.value);
                end.body = postedBody(message.value);
                break;
            }
            if (name == "sendHttpPostXmlRequest") {
                // Recorded before the answer is fetched, so a request that the host later gives up
                // on still counts.
                posts.push_back(data);
                driver->send(event("receiveHttpPostXmlResponse", playExtension(data)));
                continue;
            }
            if (name != "setControls") {
                continue;
            }
            // Kept before the button check, so pages that merely show progress are in `pages` too
            // and can be checked for messages or PIN fields.
            end.pages.push_back(pageOf(data));
            // Without a visible first button there is nothing to press; the host goes on by itself
            // and `user` is not asked.
            if (!data["button1"]["visible"].asBool()) {
                continue;
            }
            const Answer answer = user(end.pages.back());
            const std::string button =
                answer.button.empty() ? "" : buttonNamed(data, answer.button);
            // An empty answer ends the run early without a result. The test with the changed card
            // uses this to stop at the second Retry page.
            if (button.empty()) {
                break;
            }
            driver->send(buttonClick(button, answer.typed));
        }
        finishHost(*driver);
        return end;
    }

    // What the extension does with an XML POST: the request, its answer as
    // the event's data.
    static Json::Value playExtension(const Json::Value& request)
    {
        // Its own wait gives up a little after the host's deadline, within
        // a minute.
        const SmBank::HttpAnswer answer =
            SmBank::postXml(request["url"].asString(), request["data"].asString(),
                            std::min(request["timeoutSeconds"].asInt(), 60) + 5);
        Json::Value data(Json::objectValue);
        data["status"] = answer.status;
        data["data"] = answer.body;
        // Status and texts are shaped like a browser's: 200 is "success", 0 means that no HTTP
        // answer came. The host builds its message from these two fields, so a 500 ends as
        // "Request failed: error - Internal Server Error".
        data["textStatus"] = answer.status == 200 ? "success" : "error";
        data["errorThrown"] = answer.status == 0 ? "Failed to fetch" : answer.statusText;
        return data;
    }

    std::string lastStatus(const CardRunEnd& end) const
    {
        return end.pages.empty() ? std::string() : end.pages.back().status;
    }

    std::shared_ptr<CardSim::SecureMessagingApplet> applet;
    std::shared_ptr<SmBank::Bank> bank;
    // Replaced by each run, hence the address has to be read again from url() every time.
    std::unique_ptr<SmBank::Server> server;
    // The event data of each XML POST, in order. runSecMsg() only appends, so a test with several
    // runs clears it before each one if it counts posts.
    std::vector<Json::Value> posts;
};

TEST_F(SecMsgHostTest, TenDocumentsEndWithEndSecMsgAndEveryMacChecks)
{
    front.insert(0, smCard());
    const CardRunEnd end =
        runSecMsg(SmBank::tenDocuments(kindOnly(Step::Kind::End)), "", typing({}));
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.body << trace();
    EXPECT_EQ(end.result.count("ReturnMessage"), 0u) << end.body;
    // The script ends with Kind::End and not with EndWithSignature, so the result must carry no
    // signature.
    EXPECT_EQ(end.result.count("SignatureValue"), 0u);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(bank->failures().empty()) << bank->failures().front();
    EXPECT_EQ(bank->documentsServed(), 10u);
    EXPECT_EQ(bank->macsChecked(), 10u);
    EXPECT_EQ(applet->commandsAnswered(), 10u);
    // One post per document but the last; the page's post data in each.
    ASSERT_EQ(posts.size(), 10u);
    for (const std::string& data : bank->postedAdditionalData()) {
        EXPECT_EQ(data, kToken);
    }
    for (const Json::Value& post : posts) {
        EXPECT_EQ(post["timeoutSeconds"].asInt(), 30);
        EXPECT_EQ(post["additionalHeaderLine"].asString(), "");
    }
    // The second document's two commands came back as two responses in
    // their order; the first is the page's first command with its message.
    const std::vector<std::string> documents = bank->postedDocuments();
    EXPECT_NE(documents[0].find("<mode>InitSecMsg</mode><response ref=\"first\"><message>"
                                "Verbindung wird aufgebaut</message>"),
              std::string::npos)
        << documents[0];
    // Each post carries the responses to the document before it: documents[0] answers the page's
    // first command, documents[1] the first document served, so the responses to the second
    // document are in documents[2].
    const size_t c1 = documents[2].find("<response ref=\"c1\">");
    const size_t c2 = documents[2].find("<response ref=\"c2\">");
    // Both must be found before their order means anything: npos is the largest size_t, so a
    // missing c2 would still pass the comparison below.
    EXPECT_NE(c1, std::string::npos);
    EXPECT_NE(c2, std::string::npos);
    EXPECT_LT(c1, c2);
    // The card's medium id came through the secure READ RECORD.
    SCOPED_TRACE(documents[2]);
    EXPECT_EQ(end.pages.empty() ? "" : end.pages.back().message, "Secure Messaging ended.");
    // No trace holds the session token, not even in the Base64 result body.
    EXPECT_EQ(trace().find("S3cr3tT0k3n"), std::string::npos);
    // Base64 turns 3 bytes into 4 characters, so these 16 characters cover exactly "session=S3cr".
    // They stay the same whatever follows the token, whereas the last characters of the full
    // encoding would change if more text came after it.
    EXPECT_EQ(trace().find(b64(kToken).substr(0, 16)), std::string::npos);
    EXPECT_EQ(trace().find(end.body), std::string::npos);
    // Shows that the trace does log the documents, so the searches above did not run over an empty
    // text.
    EXPECT_NE(trace().find("XML created by SecMsgCardMain::performSecMsgToCard:"),
              std::string::npos);
}

// The host reports such a step as ReturnCode 806 and hands code and message on as SecMsgErrorCode
// and SecMsgErrorMessage.
Step errorDocument(const std::string& code, const std::string& message)
{
    Step step = kindOnly(Step::Kind::Error);
    step.code = code;
    step.message = message;
    return step;
}

// Unlike SmBank::plainCommand, which builds a command from its fields, this takes the raw bytes
// and makes a script step of them, so a test can send commands that the host must refuse.
Step plainCommand(const Bytes& command)
{
    Step step = kindOnly(Step::Kind::Plain);
    step.raw = {command};
    return step;
}

// Last step of a script that asks for a signature; `hash` is the server's hash value, 32 bytes in
// each use here.
Step signatureCommand(const Bytes& hash)
{
    Step step = kindOnly(Step::Kind::EndWithSignature);
    step.hash = hash;
    return step;
}

// Sends `xml` as the whole document. The message field carries it, the same field that holds just
// the error text in errorDocument(), so the kind decides how it is read.
Step document(const std::string& xml)
{
    Step step = kindOnly(Step::Kind::Document);
    step.message = xml;
    return step;
}

// The hold must outlast the host's time-out but not the wait in playExtension(). With a time-out
// of 1 second that wait is min(1, 60) + 5 = 6 seconds, so a stall of 3 lies between the two.
Step stall(int seconds)
{
    Step step = kindOnly(Step::Kind::Stall);
    step.holdSeconds = seconds;
    return step;
}

TEST_F(SecMsgHostTest, EveryFailureEndsWithItsCodeAndText)
{
    struct Case {
        const char* what;
        std::vector<Step> script;
        std::string timeoutSeconds;
        std::string code;
        std::string message; // how ReturnMessage begins
        size_t posts;
    };
    // Post n fetches step n of the script, and after the failing step the host sends no further
    // XML POST. The expected count is therefore the position of that step: authenticate, secure,
    // plain command gives 3. The bytes 00 A4 00 0C are refused there, yet accepted as the first
    // step of the mode rules case, because no secure messaging has come before.
    const std::vector<Case> cases = {
        {"a stalled server times out",
         {authenticate(), stall(3)},
         "1",
         "807",
         "Network timeout.",
         2},
        {"HTTP 500",
         {authenticate(), kindOnly(Step::Kind::ServerError)},
         "30",
         "802",
         "Request failed: error - Internal Server Error",
         2},
        {"an answer that is no XML",
         {kindOnly(Step::Kind::NotXml)},
         "30",
         "803",
         "Parse error on line ",
         1},
        {"a plain command after secure messaging",
         {authenticate(), secure({kChallenge}), plainCommand({0x00, 0xA4, 0x00, 0x0C})},
         "30",
         "805",
         "Invalid card command.",
         3},
        {"a plain command not on the allow-lists",
         {plainCommand({0x00, 0xDA, 0x01, 0x02, 0x00})},
         "30",
         "804",
         "Invalid card command.",
         1},
        {"a document that breaks the mode rules",
         {plainCommand({0x00, 0xA4, 0x00, 0x0C}),
          document("<secMsgToCard><mode>SecMsg</mode><error><code>1</code><message>x</message>"
                   "</error></secMsgToCard>")},
         "30",
         "803",
         "Invalid card command.",
         2},
        {"a mode the reader does not know",
         {document("<secMsgToCard><mode>secmsg</mode></secMsgToCard>")},
         "30",
         "803",
         "SecMsgToCardDocument: invalid mode parameter 'secmsg'",
         1},
        {"the card refuses the signature command with 69 82",
         {signatureCommand(Bytes(32, 0x5A))},
         "30",
         "805",
         "Invalid card command.",
         1},
        {"an error document",
         {authenticate(), errorDocument("E1", "Sitzung abgelaufen")},
         "30",
         "806",
         "Server error.",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        front.insert(0, smCard());
        posts.clear();
        // Set for every case, since `parameters` outlives the run and the 1 second of the first
        // case would otherwise apply to the rest.
        parameters["SecMsgTimeoutSeconds"] = c.timeoutSeconds;
        const CardRunEnd end = runSecMsg(c.script, "", typing({}));
        // The slot must be empty again before the next case inserts its card, and this comes
        // before the assertions because a failing ASSERT leaves the function at once.
        front.remove(0);
        ASSERT_TRUE(end.posted) << trace();
        EXPECT_EQ(end.result.at("ReturnCode"), c.code) << trace();
        // rfind() with position 0 tests for a prefix only. The parse error needs this, as its text
        // goes on after "Parse error on line ".
        EXPECT_EQ(end.result.at("ReturnMessage").rfind(c.message, 0), 0u)
            << end.result.at("ReturnMessage");
        EXPECT_EQ(posts.size(), c.posts);
        EXPECT_TRUE(bank->failures().empty()) << bank->failures().front();
        EXPECT_EQ(end.result.count("SignatureValue"), 0u);
        // No PIN was asked for.
        for (const Page& page : end.pages) {
            EXPECT_TRUE(page.field.empty()) << page.message;
        }
        EXPECT_EQ(trace().find("S3cr3tT0k3n"), std::string::npos);
    }
}

// The page's own first command outside the allow-lists: nothing reaches
// the card or the bank, and the run ends with 804.
TEST_F(SecMsgHostTest, ARefusedFirstCommandOfThePageReachesNeitherCardNorBank)
{
    // Held here as well as in the reader, so that its command log can be read after the card is
    // removed.
    const std::shared_ptr<CardSim::SimulatedCard> card = smCard();
    front.insert(0, card);
    parameters["SecMsgFirstCommand"] = b64(std::string("\x00\xDA\x01\x02\x00", 5));
    const CardRunEnd end = runSecMsg({authenticate()}, "", typing({}));
    front.remove(0);
    ASSERT_TRUE(end.posted) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "804") << trace();
    EXPECT_EQ(end.result.at("ReturnMessage"), "Invalid card command.");
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(bank->documentsServed(), 0u);
    EXPECT_EQ(applet->commandsAnswered(), 0u);
    // The log may hold other commands of the host, so the check is only that none has the refused
    // instruction byte DA. The size is asserted first because the second byte is read next.
    for (const Bytes& command : card->log()) {
        ASSERT_GE(command.size(), 2u);
        EXPECT_NE(command[1], 0xDA) << hexOf(command);
    }
}

// Every time-out the parameter check lets through gives the host a deadline
// it keeps: 0 seconds has passed at once, a number beyond what the hosts
// take waits the longest they can.
TEST_F(SecMsgHostTest, EveryTimeoutTheCheckLetsThroughKeepsItsDeadline)
{
    // 2147484 is the first whole number of seconds whose milliseconds, 2147484000, no longer fit a
    // signed 32-bit integer (2147483647). The last value exceeds 32 bits even in seconds and is
    // posted as 2147483647; playExtension() takes the minimum with 60 before it adds 5, so its
    // wait is 65 seconds and the sum cannot overflow. With 0 the first request still goes out, but
    // its answer comes too late.
    const struct {
        const char* seconds;
        int posted; // the request's time-out
        const char* code;
        size_t posts;
    } cases[] = {
        {"0", 0, "807", 1},
        {"2147484", 2147484, "0", 2},
        {"99999999999", 2147483647, "0", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        front.insert(0, smCard());
        posts.clear();
        parameters["SecMsgTimeoutSeconds"] = c.seconds;
        const CardRunEnd end =
            runSecMsg({authenticate(), kindOnly(Step::Kind::End)}, "", typing({}));
        front.remove(0);
        ASSERT_TRUE(end.posted) << trace();
        EXPECT_EQ(end.result.at("ReturnCode"), c.code) << trace();
        if (std::string(c.code) == "807") {
            EXPECT_EQ(end.result.at("ReturnMessage"), "Network timeout.");
        }
        // Asserted, not just expected, because posts[0] is read next.
        ASSERT_EQ(posts.size(), c.posts);
        EXPECT_EQ(posts[0]["timeoutSeconds"].asInt(), c.posted);
    }
}

TEST_F(SecMsgHostTest, AnErrorDocumentHandsOverItsCodeAndMessage)
{
    front.insert(0, smCard());
    const CardRunEnd end =
        runSecMsg({authenticate(), secure({kChallenge}), errorDocument("E1", "Sitzung abgelaufen")},
                  "", typing({}));
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "806");
    // ReturnCode 806 only says that the server reported an error; the server's own code and text
    // travel in these two separate fields.
    EXPECT_EQ(end.result.at("SecMsgErrorCode"), "E1");
    EXPECT_EQ(end.result.at("SecMsgErrorMessage"), "Sitzung abgelaufen");
    EXPECT_NE(trace().find("Received error document from secMsgURL"), std::string::npos);
}

// One line per page, "message | status | field", for failure output. A filled third part marks a
// page that asked for input.
std::string shown(const CardRunEnd& end)
{
    std::string text;
    for (const Page& page : end.pages) {
        text += page.message + " | " + page.status + " | " + page.field + "\n";
    }
    return text;
}

TEST_F(SecMsgHostTest, EndSecMsgWithSigSignsTheServersHashValue)
{
    const std::string hash = digest(EVP_sha256(), "Auftrag 4711");
    const Bytes hashBytes(hash.begin(), hash.end());
    struct Case {
        const char* flags;
        const char* keyType;
    };
    // The flags choose the key, and the key decides which PIN the page wants: without flags the
    // authentication key and the card PIN, with CreateDigitalSignature the signature key and the
    // signature PIN.
    const Case cases[] = {{"", "S"}, {"CreateDigitalSignature", "D"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyType);
        const Image::Options options;
        front.insert(0, smCard(options));
        const bool digital = std::string(c.keyType) == "D";
        const CardRunEnd end =
            runSecMsg({authenticate(), secure({kChallenge}), signatureCommand(hashBytes)}, c.flags,
                      typing({digital ? options.signaturePin : options.cardPin}));
        front.remove(0);
        ASSERT_TRUE(end.posted) << shown(end) << trace();
        ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.body << shown(end) << trace();
        EXPECT_EQ(end.result.at("SignatureKeyType"), c.keyType);
        // The hash value must have reached the card in the bank's command, not only the host.
        EXPECT_EQ(applet->lastHash(), hashBytes);
        const Image::Keys keys = Image::keys(options);
        const ZsTest::TestRsaKey& key = digital ? *keys.ds : *keys.aut;
        const std::string signature = unb64(end.result.at("SignatureValue"));
        // The public key comes from the card image and not from the result, so a signature made
        // with the card's other key would fail to verify.
        const std::string pem = writePublicKeyPem(dir.path() / "user.pem", key);
        // RDH-7: PSS with SHA-256; the authentication key signs the hash of
        // the hash value, the digital-signature key the hash value itself.
        EXPECT_EQ(end.result.at("SignatureMethod"), "RDH7");
        EXPECT_TRUE(opensslVerifies(pem, digital ? hash : digest(EVP_sha256(), hash), signature,
                                    true, dir.path()));
        EXPECT_EQ(end.result.at("CID"), hexOf(Image::mediumId(options)));
        EXPECT_FALSE(end.result.at("SignatureID").empty());
        EXPECT_FALSE(end.result.at("SignatureTimestamp").empty());
        EXPECT_EQ(end.pages.back().message, "Secure Messaging ended.");
        // Both PINs are looked for in each case, although only one of them was typed.
        for (const std::string& pin : {options.cardPin, options.signaturePin}) {
            EXPECT_EQ(trace().find(pin), std::string::npos);
        }
    }
}

// The card goes out while the PIN page of the final step shows; after the
// failure the retry runs with `second` in the reader.
TEST_F(SecMsgHostTest, TheFinalStepRestartsOnlyWithTheSameCard)
{
    const std::string hash = digest(EVP_sha256(), "Auftrag 4712");
    const Bytes hashBytes(hash.begin(), hash.end());
    Image::Options other;
    // A different card number is what makes this card another one for the host, which compares the
    // CID before it lets the final step run again.
    other.cardNumber = "672049180000";
    struct Case {
        const char* what;
        bool sameCard;
    };
    for (const Case& c : {Case{"another card", false}, Case{"the same card", true}}) {
        SCOPED_TRACE(c.what);
        const Image::Options options;
        // Kept so that the very same card object can go back into the reader on Retry.
        auto card = smCard(options);
        front.insert(0, card);
        int pinPages = 0;
        int retries = 0;
        // Plays the user page by page: on a page with an input field it types the card PIN, on
        // Retry it puts a card in, elsewhere it presses the first button. It captures by
        // reference, so the counters can be checked after the run.
        const User user = [&](const Page& page) -> Answer {
            if (!page.field.empty()) {
                // Only the first PIN page pulls the card, and it does so before the PIN is
                // returned, so the host gets the PIN with an empty reader. On the second PIN page
                // the card stays in and the step can finish.
                if (++pinPages == 1) {
                    front.remove(0);
                }
                return {page.buttons[0], options.cardPin};
            }
            if (page.buttons.empty()) {
                return {};
            }
            if (page.buttons[0] == "Retry") {
                // A second Retry page means that the inserted card was turned down. The empty
                // answer makes runSecMsg() stop; otherwise the wrong card would lead to the same
                // page again.
                if (++retries > 1) {
                    return {};
                }
                front.insert(0, c.sameCard ? card : smCard(other));
            }
            return {page.buttons[0], ""};
        };
        const CardRunEnd end = runSecMsg(
            {authenticate(), secure({kChallenge}), signatureCommand(hashBytes)}, "", user);
        front.remove(0);
        // Another card leaves the run on the card main's wrong-card page.
        EXPECT_EQ(retries, c.sameCard ? 1 : 2) << shown(end);
        if (c.sameCard) {
            ASSERT_TRUE(end.posted) << shown(end) << trace();
            ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.body << shown(end);
            // The restart asks for the PIN anew: once before the card was pulled and once after it
            // came back.
            EXPECT_EQ(pinPages, 2);
            const std::string pem =
                writePublicKeyPem(dir.path() / "user.pem", *Image::keys(options).aut);
            EXPECT_TRUE(opensslVerifies(pem, digest(EVP_sha256(), hash),
                                        unb64(end.result.at("SignatureValue")), true, dir.path()));
        } else {
            // This wording is looked for in the trace, while the page shown to the user says "not
            // the expected one".
            const std::string text = "Wrong chipcard (cid) for EndSecMsgWithSig inserted.";
            EXPECT_TRUE(anyMessage(end, "not the expected one")) << shown(end);
            EXPECT_NE(trace().find(text), std::string::npos);
            // The other card is rejected before any PIN is asked for, so the first PIN page
            // remains the only one.
            EXPECT_EQ(pinPages, 1) << shown(end);
        }
    }
}

TEST_F(SecMsgHostTest, TheBankNoticesACardAnswerWhoseMacIsWrong)
{
    // The scripted answer is tied to the leading bytes 0C 84, so the page's own first command,
    // which starts 00 84, is still answered normally. Its status object says 90 00 like the outer
    // status, which leaves the eight zero bytes of the MAC as the only thing wrong.
    auto card = smCard();
    // The secure GET CHALLENGE is answered with a MAC of zeros.
    card->scriptAnswer({0x0C, 0x84},
                       {{0x99, 0x02, 0x90, 0x00, 0x8E, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}, 0x9000});
    front.insert(0, card);
    const CardRunEnd end = runSecMsg(
        {authenticate(), secure({kChallenge}), kindOnly(Step::Kind::End)}, "", typing({}));
    ASSERT_TRUE(end.posted);
    // The host passes the bad answer on and the bank finds the error, so it comes back as an error
    // document: 806 with the bank's code, not a card error such as 805.
    EXPECT_EQ(end.result.at("ReturnCode"), "806");
    EXPECT_EQ(end.result.at("SecMsgErrorCode"), "MAC");
    EXPECT_EQ(bank->failures(), std::vector<std::string>{"MAC check failed"});
}

} // namespace
