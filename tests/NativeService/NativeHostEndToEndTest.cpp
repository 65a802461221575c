// The native host as the browser starts it: the real program behind pipes,
// driven by the native-messaging driver. `nativehost` is the shipped
// program; `nativehost_test` is the same service with the test mode, whose
// page has a Next button that ends the run with success.
#include "nmdriver/NativeMessagingDriver.h"

#include "BrowserChunks.h"
#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "Core/ModeTable.h"
#include "Core/PluginMainFactory.h"
#include "Core/PluginVersion.h"
#include "support/ScopedEnvironment.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include "platform/TextConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace ZsTools;

using ZsTest::readTestFile;

using namespace NativeServiceTest;

namespace {

// The build passes both program paths in as macros.
const std::string kHost = ZS_NATIVEHOST_PROGRAM;
const std::string kTestHost = ZS_NATIVEHOST_TEST_PROGRAM;
const std::string kReturnUrl = "https://bank.example/return";

// Builds the start event from the caller's parameters. Type, return URL and target are set after
// extra was taken over and so replace entries of the same name; a test that needs another type or
// target changes the finished message instead.
Json::Value startPlugin(Json::Value extra = Json::Value(Json::objectValue))
{
    Json::Value parameters = std::move(extra);
    parameters["type"] = "application/x-quenor-sealkit-ebics-chipcard";
    parameters["returnurl"] = kReturnUrl;
    parameters["returntarget"] = "result";
    Json::Value data(Json::objectValue);
    data["inputParameters"] = std::move(parameters);
    data["userAgent"] = "Mozilla/5.0";
    return event("startPlugin", std::move(data));
}

// Encodes the build date as it stands in the posted body. Only blanks and colons are replaced,
// which is enough for a date of digits, hyphens, blanks and colons: "12:30" becomes "12%3A30".
std::string urlEncodedDate()
{
    std::string date;
    for (const char c : ZeroradaRudazazUdozar::pluginBuildDate()) {
        date += c == ' ' ? "%20" : c == ':' ? "%3A" : std::string(1, c);
    }
    return date;
}

// One host process with a trace file of its own, which the settings store
// names; the program's standard error goes to a file beside it.
class NativeHost : public ::testing::Test {
protected:
    // The members below are initialized before this body runs, so settings and traceFile are ready
    // here. Writing the setting now means that it is in place before any test can call start().
    NativeHost() { writeUserSettings(settings, "TraceFile=" + traceFile.string() + "\n"); }

    // Starts a new host and keeps its driver in the fixture, where expectEvent() and
    // expectOrdinaryEnd() find it. A further call replaces the driver, so the reference returned
    // earlier must not be used after that. Tests with several cases finish one host before they
    // start the next.
    NativeMessagingDriver& start(const std::string& program)
    {
        driver = startHost(settings, program);
        return *driver;
    }

    // The next message, which must be the named event.
    ReceivedMessage expectEvent(const std::string& name)
    {
        ReceivedMessage message = driver->receiveMessage();
        // A wrong name is noted but does not stop the test, and the message is returned all the
        // same. The failure text is cut to 300 characters because some messages are megabytes
        // long.
        EXPECT_EQ(message.value["eventName"], name) << message.text.substr(0, 300);
        return message;
    }

    // Closes the input, expects no further message and exit code 0.
    void expectOrdinaryEnd()
    {
        driver->closeInput();
        // With the input closed the host has nothing more to wait for, so receive() either brings
        // a message nobody expected or reports the end. Reading comes before waiting, so that an
        // unexpected message is reported with its text and not just as a strange ending.
        const auto rest = driver->receive();
        EXPECT_FALSE(rest) << rest->text.substr(0, 300);
        const ExitStatus status = driver->waitForExit();
        EXPECT_TRUE(status.isExitCode(0)) << status.describe() << "\n"
                                          << readTestFile(settings.folder() / "stderr.txt");
    }

    // Tests read the trace after expectOrdinaryEnd(), when the process has gone and can add no
    // more lines.
    std::string trace() const { return readTestFile(traceFile); }

    // The order matters: traceFile is derived from the sandbox folder and so has to follow
    // settings. The driver comes last and is therefore destroyed first, while the folder its host
    // works with still exists.
    ZsTest::SettingsSandbox settings;
    std::filesystem::path traceFile = settings.folder() / "trace.txt";
    std::unique_ptr<NativeMessagingDriver> driver;
};

TEST_F(NativeHost, AnswersHostInformationBeforeAnyRunAndKeepsReading)
{
    NativeMessagingDriver& host = start(kHost);
    host.send(event("getNativeHostInfo"));
    EXPECT_EQ(expectEvent("nativeHostInfo").text,
              R"({"eventData":{"version":"3.1.19.0"},"eventName":"nativeHostInfo"})");
    // Before a run a stop is ignored.
    host.send(event("stopPlugin"));
    host.send(event("getNativeHostInfo"));
    // The answer to the second request shows that the ignored stop neither ended the host nor
    // produced a message of its own, which would have come first.
    expectEvent("nativeHostInfo");
    expectOrdinaryEnd();

    const std::string text = trace();
    // The banner has to begin before the first line break, that is, stand in the first line. If it
    // is absent, find() gives npos, which is less than nothing, and the check fails.
    EXPECT_LT(text.find("***** Start of Zantrel-Sign trace *****"), text.find('\n')) << text;
    EXPECT_NE(text.find("Stopping Zantrel-Sign service"), std::string::npos);
}

TEST_F(NativeHost, AParameterErrorPostsTheErrorResultToTheReturnUrl)
{
    NativeMessagingDriver& host = start(kTestHost);
    Json::Value extra(Json::objectValue);
    // The letter makes the bank code non-numeric, so the run ends in an error without any click.
    // Other tests use the same value as the shortest way to a posted result.
    extra["bankcode"] = "12A";
    host.send(startPlugin(extra));
    expectEvent("setControls");
    const ReceivedMessage post = expectEvent("sendHttpPostRequest");
    const Json::Value& data = post.value["eventData"];
    EXPECT_EQ(data["url"], kReturnUrl);
    EXPECT_EQ(data["target"], "result");
    EXPECT_EQ(data["contentType"], "application/x-www-form-urlencoded");
    // The whole body is compared, which also fixes the order of the fields. Blanks are written as
    // %20 and not as a plus sign, while the apostrophes stay as they are.
    EXPECT_EQ(postedBody(post.value),
              "ReturnCode=903&ReturnMessage=Plugin%20parameter%20'BankCode'%20is%20not%20numerical."
              "&PluginVersion=3.1.19.0&PluginBuildDate=" +
                  urlEncodedDate() + "&PluginType=NativeMessagingHost");
    expectOrdinaryEnd();
}

// What a run of the shipped program shows: a page with buttons (its
// message, status line and button names) or, when the run ends before one,
// the posted return message.
struct FirstShown {
    std::string message;
    std::string status;
    std::string buttons;
    std::string posted;
};

// The rows of the shipped table, each with what only its own mode class
// shows: the row (type, medium, mode), the class the table names, the
// page's parameters and what that class shows first, or after the presses
// where rows begin alike. A row may have several cases.
struct ModeRowCase {
    std::string type;
    std::string medium;
    std::string mode;
    std::string modeClass;
    bool bankKeys; // the init and login parameters (else the sign ones)
    FirstShown shown;
    // Parameters set on top of those (an empty value leaves one out).
    std::map<std::string, std::string> changed = {};
    // The buttons pressed, by name, on the pages with buttons before the
    // one that is compared: the rows that begin alike are followed until
    // their own road shows.
    std::vector<std::string> presses = {};
};

const std::string kEbicsSoftware = "application/x-quenor-sealkit-ebics-software";
const std::string kEbicsChipcard = "application/x-quenor-sealkit-ebics-chipcard";
const std::string kHbciChipcard = "application/x-quenor-sealkit-hbci-chipcard";
const std::string kSecoder = "application/x-quenor-sealkit-secoder";
const std::string kHbciSoftware = "application/x-quenor-sealkit-hbci-software";
const std::string kInitSoft = "application/x-quenor-sealkit-init-soft";
const std::string kInitCard = "application/x-quenor-sealkit-init-card";
// The status line that the card pages have in common.
const std::string kInsert = "Please insert your signature card!";
// An upload of a file of no known kind, which the file page's Browse
// chooses, confirmed on its one summary page.
const std::map<std::string, std::string> kUpload = {
    {"transactiondescription", "VXBsb2FkIDQ3MTE="}, // "Upload 4711"
    {"ordertype", "XYZ"},
    {"sighashvalue", ""},
};
// Pressed one after the other, each on the next page that has buttons. The page compared is the
// one that follows Sign.
const std::vector<std::string> kUploadPresses = {"Browse", "Next", "Sign"};

// Builds the cases in three parts: the rows that need their own text, the rows shared by the two
// key-file types and those shared by the three chip-card types. The shared pages are set up first
// because several rows begin alike.
std::vector<ModeRowCase> modeRowCases()
{
    const FirstShown keyFilePage = {"But there is no key file selected. Please select a file by "
                                    "pressing the button 'Browse...'.",
                                    "", "Next,Cancel,Browse", ""};
    // The signing row shows the same prompt with the transaction description in front. "Transfer "
    // is the decoded value of transactiondescription from the test's parameters, so the two have
    // to change together.
    const FirstShown signingKeyFilePage = {"Transfer " + keyFilePage.message, "",
                                           keyFilePage.buttons, ""};
    // Fills just the last field, for rows whose run ends before a page with buttons.
    const auto posted = [](const std::string& text) { return FirstShown{"", "", "", text}; };
    const FirstShown initCardPage = {"You are going to initialise your signature card for bank "
                                     "(280:12345678) and User ID 'USER1'.",
                                     kInsert, "Next", ""};
    const FirstShown initKeyFilePage = {
        "You are going to initialise your key file for bank (280:12345678) and User ID "
        "'USER1'. Do you want to use an existing key file or should a new key file be "
        "generated?",
        "", "CreateNew,UseExisting,Cancel", ""};
    // Letter init needs the bank signature. The same row therefore appears twice below: with the
    // parameter it shows its page, and with an empty value, which leaves the parameter out, it
    // posts this message.
    const FirstShown noBankSignature = posted("Missing plugin parameter 'BankSignature'.");
    std::vector<ModeRowCase> cases = {
        {kEbicsSoftware,
         "system",
         "init",
         "LetterInitSystemStoreMain",
         false,
         {"You can now set up a key from the certificate store for further usage.", "",
          "Next,Cancel", ""}},
        {kEbicsSoftware,
         "system",
         "upload",
         "UploadSystemStoreMain",
         false,
         posted("Digital signatures according to A00x are not supported in this plugin type."),
         {{"sighashvalue", ""}, {"modeflags", "CreateDigitalSignature"}}},
        {kEbicsSoftware,
         "system",
         "",
         "SignSystemStoreMain",
         false,
         {"Transfer", "", "Sign,Cancel", ""}},
        {kEbicsSoftware, "disk", "changekey", "ChangeKeySoftMain", false,
         posted("Mode flag 'GenerateUserDigSignKey' required.")},
        {kEbicsSoftware,
         "disk",
         "changekey2",
         "ChangeKey2SoftMain",
         false,
         posted("Missing plugin parameter 'TransactionDescription'."),
         {{"transactiondescription", ""}}},
        {kEbicsSoftware,
         "disk",
         "uploadkeys",
         "UploadKeysSoftMain",
         false,
         posted("Missing plugin parameters 'UserName' or 'UserEmail'."),
         {{"username", ""}, {"useremail", ""}}},
        {kSecoder, "", "chiptan", "ChipTanMain", false,
         posted("Either the plugin parameters HhdChallenge or HhdVersion & HhdStartCode must be "
                "set.")},
        {kSecoder, "", "secmsg", "SecMsgCardMain", false,
         posted("Missing plugin parameter 'SecMsgFirstCommand'.")},
        // The init types' classes begin with the letter-init ones' pages;
        // they need no bank signature where a letter init refuses to start
        // without one (the letter-init rows below).
        {kInitCard, "", "", "InitCardMain", true, initCardPage},
        {kInitSoft, "", "", "InitSoftMain", true, initKeyFilePage},
        {kInitCard, "", "", "InitCardMain", true, initCardPage, {{"banksignature", ""}}},
        {kInitSoft, "", "", "InitSoftMain", true, initKeyFilePage, {{"banksignature", ""}}},
        // The two uploads of the EBICS types begin with the same file page
        // and summary: after Sign the key file's upload asks for the key
        // file, the card's looks for a card reader and finds none.
        {kEbicsSoftware,
         "disk",
         "upload",
         "UploadSoftMain",
         false,
         {"Upload 4711 But there is no key file selected. Please select a file by pressing the "
          "button 'Browse...'.",
          "", "Next,Cancel,Browse", ""},
         kUpload,
         kUploadPresses},
        {kEbicsChipcard,
         "",
         "upload",
         "UploadCardMain",
         false,
         {"No active card reader was found. Please check if your card reader is connected and "
          "installed properly.",
          "", "Retry,Cancel,Details", ""},
         kUpload,
         kUploadPresses},
    };
    // The key-file rows of both key-file types.
    for (const auto& [type, medium] : {std::pair{kEbicsSoftware, std::string("disk")},
                                       std::pair{kHbciSoftware, std::string()}}) {
        // The loop pairs each type with the medium its rows need: "disk" for the EBICS software
        // type, whose other medium is "system", and none for the HBCI one.
        cases.push_back({type, medium, "changepin", "ChangePinSoftMain", false, keyFilePage});
        cases.push_back({type, medium, "init", "LetterInitSoftMain", true, initKeyFilePage});
        cases.push_back({type,
                         medium,
                         "init",
                         "LetterInitSoftMain",
                         true,
                         noBankSignature,
                         {{"banksignature", ""}}});
        // False selects the signing parameters, which hold no sigfragment, and that is what the
        // expected error names. The chip-card login below passes true and gets as far as its page.
        cases.push_back({type, medium, "login", "LoginSoftMain", false,
                         posted("Missing plugin parameter 'SigFragment'.")});
        cases.push_back({type, medium, "", "SignSoftMain", false, signingKeyFilePage});
    }
    // The rows of the three chip-card types.
    for (const std::string& type : {kEbicsChipcard, kHbciChipcard, kSecoder}) {
        // These rows need no medium. The three types share their classes, so the same page is
        // expected for each of them, and a type that is added to the loop has to offer all of
        // these modes.
        cases.push_back({type,
                         "",
                         "info",
                         "InfoCardMain",
                         false,
                         {"Identifying your signature card...", kInsert, "Next", ""}});
        cases.push_back(
            {type,
             "",
             "changecard",
             "ChangeCardCardMain",
             false,
             {"In the following you are changing your signature card.", kInsert, "Next", ""}});
        cases.push_back({type,
                         "",
                         "changepin",
                         "ChangePinCardMain",
                         false,
                         {"You are going to change the PIN of your signature card. Please enter "
                          "your old PIN first before entering your new PIN twice.",
                          kInsert, "Next", ""}});
        cases.push_back({type, "", "init", "LetterInitCardMain", true, initCardPage});
        cases.push_back({type,
                         "",
                         "init",
                         "LetterInitCardMain",
                         true,
                         noBankSignature,
                         {{"banksignature", ""}}});
        cases.push_back(
            {type, "", "login", "LoginCardMain", true, {"Transfer", kInsert, "Next", ""}});
        // Signing and login differ on the card's first page just in the button: Sign here, Next
        // for the login.
        cases.push_back({type, "", "", "SignCardMain", false, {"Transfer", kInsert, "Sign", ""}});
    }
    return cases;
}

// Starts the shipped program once for every case and compares the first thing that tells the mode
// classes apart. Before that it checks that the cases cover the whole table, and for each case
// that the row selected here names the expected class, so that a wrong table entry and a wrong
// page are told apart.
TEST_F(NativeHost, EveryModeRowReachesWhatOnlyItsOwnModeClassShows)
{
    using ZeroradaRudazazUdozar::kModeTable;
    using ZeroradaRudazazUdozar::ModeRow;
    // Enough parameters for a signing run. Cases that want an error for one absent parameter take
    // it out again through their changed map.
    const std::map<std::string, std::string> signing = {
        {"countrycode", "280"},
        {"bankcode", "12345678"},
        {"userid", "USER1"},
        {"banksignature", "eHh4eA=="},
        {"transactiondescription", "VHJhbnNmZXI="}, // "Transfer"
        {"secmsgurl", "https://bank.example/sm"},
        {"communicationaddress", "bank.example"},
        {"sighashvalue", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="},
        {"banksignkeynumber", "1"},
        {"banksignkeyversion", "1"},
        {"bankciphkeynumber", "1"},
        {"bankciphkeyversion", "1"},
        {"username", "Anna"},
        {"useremail", "anna@example.org"},
    };
    // Initialization and login get the same set with the hash exchanged for a signature fragment
    // and with modulus and exponent for both bank keys. The loop builds the four names, from
    // banksignkeymodulus to bankciphkeyexponent.
    std::map<std::string, std::string> withBankKeys = signing;
    withBankKeys.erase("sighashvalue");
    withBankKeys["sigfragment"] = "eHh4";
    for (const char* key : {"banksignkey", "bankciphkey"}) {
        withBankKeys[std::string(key) + "modulus"] = "AQID";
        withBankKeys[std::string(key) + "exponent"] = "AQAB";
    }

    // The file chooser (zenity, on PATH) answers with the payment file; no
    // card reader service is there to be found.
    ZsTest::TempDir tools;
    // These four variables are set before the first start() and stay until the end of the test, so
    // every host of the loop runs under the same conditions.
    ZsTest::ScopedEnvironment searchPath{"PATH", pathWithoutLp(tools.path())};
    ZsTest::ScopedEnvironment display{"DISPLAY", ":42"};
    ZsTest::ScopedEnvironment wayland{"WAYLAND_DISPLAY", std::nullopt};
    ZsTest::ScopedEnvironment noReaders{"PCSCLITE_CSOCK_NAME",
                                        (tools.path() / "no-pcscd.comm").string()};
    const std::string paymentFile =
        writeFile(tools.path() / "order.txt", "payment order 4711 for 12.50 EUR");
    const std::filesystem::path zenity = tools.path() / "zenity";
    // The script stands in for the real dialog: zenity prints the chosen path to standard output,
    // and so does this. The temporary stream is closed at the end of the statement, so the script
    // is complete before the next line makes it executable.
    std::ofstream(zenity) << "#!/bin/sh\necho '" << paymentFile << "'\n";
    std::filesystem::permissions(zenity, std::filesystem::perms::owner_all);

    // Every row is a case.
    const std::vector<ModeRowCase> cases = modeRowCases();
    // Selection is compared by address, so two rows with the same class still need a case each. A
    // row added to kModeTable without a case fails here with its class and mode.
    for (const ModeRow& row : kModeTable) {
        const bool covered = std::any_of(cases.begin(), cases.end(), [&](const ModeRowCase& c) {
            const auto type = ZeroradaRudazazUdozar::pluginTypeOfMime(c.type);
            // The type is tested first because a name that pluginTypeOfMime() does not know yields
            // an empty optional, which must not be dereferenced.
            return type && ZeroradaRudazazUdozar::selectModeRow(kModeTable, *type, c.medium,
                                                                c.mode) == &row;
        });
        EXPECT_TRUE(covered) << row.modeClass << " / " << row.mode;
    }

    for (const ModeRowCase& c : cases) {
        SCOPED_TRACE(c.type + " / " + c.medium + " / " + c.mode);
        // The row the program chooses names the class.
        const auto type = ZeroradaRudazazUdozar::pluginTypeOfMime(c.type);
        // ASSERT and not EXPECT, since the next lines dereference type and then row.
        ASSERT_TRUE(type.has_value());
        const ModeRow* row =
            ZeroradaRudazazUdozar::selectModeRow(kModeTable, *type, c.medium, c.mode);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->modeClass, c.modeClass);
        ASSERT_NE(row->createMode, nullptr);

        Json::Value parameters(Json::objectValue);
        // A copy for each case, as the changes below must not reach the next one.
        std::map<std::string, std::string> given = c.bankKeys ? withBankKeys : signing;
        for (const auto& [name, value] : c.changed) {
            given[name] = value;
        }
        for (const auto& [name, value] : given) {
            // Leaving the parameter out is not the same as sending it empty; the cases with an
            // empty value are about the parameter that is not there.
            if (!value.empty()) {
                parameters[name] = value;
            }
        }
        parameters["mode"] = c.mode;
        parameters["language"] = "en";
        if (!c.medium.empty()) {
            parameters["mediumtype"] = c.medium;
        }
        Json::Value message = startPlugin(parameters);
        // Set on the finished message, because startPlugin() has put the EBICS chip-card type over
        // whatever the parameters held.
        message["eventData"]["inputParameters"]["type"] = c.type;
        NativeMessagingDriver& host = start(kHost);
        host.send(message);
        FirstShown shown;
        size_t pressed = 0;
        // Reads until something can be compared: a posted result, or a page with buttons once all
        // presses are used up. For the upload rows Browse, Next and Sign are pressed on three
        // pages, and the fourth one with buttons is compared. A result posted before that ends the
        // loop as well and then fails the comparison.
        while (true) {
            const ReceivedMessage received = host.receiveMessage();
            const std::string name = received.value["eventName"].asString();
            if (name == "sendHttpPostRequest") {
                shown.posted = postedFields(received.value)["ReturnMessage"];
                break;
            }
            if (name != "setControls") {
                // Other events, such as guiSetup, say nothing about the mode.
                continue;
            }
            const Json::Value& page = received.value["eventData"];
            // A setControls without a visible first button is no page to click on. It uses up no
            // press and is passed over.
            if (pressed < c.presses.size() && page["button1"]["visible"].asBool()) {
                const std::string button = buttonNamed(page, c.presses[pressed]);
                // Leaves the test when the page lacks the button. Without a click the host would
                // go on waiting for one while the loop waits for the host.
                ASSERT_FALSE(button.empty()) << c.presses[pressed] << "\n" << page.toStyledString();
                ++pressed;
                host.send(buttonClick(button));
                continue;
            }
            // Joins the names of the visible buttons in their order on the page, for example
            // "Next,Cancel,Browse". An empty result means that no button was shown, and the loop
            // waits for the next message.
            for (const char* button : {"button1", "button2", "button3"}) {
                if (page[button]["visible"].asBool()) {
                    if (!shown.buttons.empty()) {
                        shown.buttons += ',';
                    }
                    shown.buttons += page[button]["name"].asString();
                }
            }
            if (!shown.buttons.empty()) {
                shown.message = page["message"]["text"].asString();
                shown.status = page["statusMessage"]["text"].asString();
                break;
            }
        }
        EXPECT_EQ(shown.posted, c.shown.posted);
        EXPECT_EQ(shown.message, c.shown.message);
        EXPECT_EQ(shown.status, c.shown.status);
        EXPECT_EQ(shown.buttons, c.shown.buttons);
        // The host may be in the middle of a run here and may still send messages, so they are
        // read and dropped until the output ends; expectOrdinaryEnd() would count each of them as
        // an error.
        driver->closeInput();
        while (driver->receive()) {
        }
        EXPECT_TRUE(driver->waitForExit().isExitCode(0));
    }
}

// Takes the build date out of a posted error result and compares it with the file time of the
// program. A date compiled into some other object and not renewed at the link would lie further
// back than the limit.
TEST_F(NativeHost, TheBuildDateIsWhenTheProgramItselfWasLinked)
{
    NativeMessagingDriver& host = start(kHost);
    Json::Value extra(Json::objectValue);
    extra["bankcode"] = "12A";
    // A type whose modes the shipped program has.
    Json::Value message = startPlugin(extra);
    message["eventData"]["inputParameters"]["type"] = "application/x-quenor-sealkit-hbci-software";
    host.send(message);
    expectEvent("setControls");
    const ReceivedMessage post = expectEvent("sendHttpPostRequest");
    expectOrdinaryEnd();
    const std::string body = postedBody(post.value);
    const size_t at = body.find("PluginBuildDate=");
    ASSERT_NE(at, std::string::npos) << body;
    // 16 is the length of "PluginBuildDate=". The value ends at the next ampersand, which is there
    // because PluginType follows.
    std::string stamp = body.substr(at + 16, body.find('&', at) - at - 16);
    for (const auto& [coded, plain] : {std::pair{"%20", " "}, std::pair{"%3A", ":"}}) {
        // Each code of three characters is replaced by one. The search begins again at the start
        // each time and ends because neither a blank nor a colon can form a new code.
        for (size_t p = stamp.find(coded); p != std::string::npos; p = stamp.find(coded)) {
            stamp.replace(p, 3, plain);
        }
    }
    std::tm local{};
    std::istringstream(stamp) >> std::get_time(&local, "%Y-%m-%d %H:%M:%S");
    // Minus one lets mktime() find out whether summer time applied on that day. The zero from the
    // initialization would claim that it did not and could shift the result by an hour.
    local.tm_isdst = -1;
    const std::time_t built = std::mktime(&local);
    // The file's time is that of the link, which follows the stamp at once.
    const auto written = std::filesystem::last_write_time(kHost);
    // The file clock has an epoch of its own, so its time has to be converted to the system clock
    // before the two can be subtracted.
    const std::time_t linked =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    // The stamp may not be later than the file and at most 600 seconds earlier, which leaves room
    // for a slow link.
    EXPECT_LE(built, linked) << stamp;
    EXPECT_LE(linked - built, 600) << stamp;
}

// Follows one successful run: start, page, click, result. The typed number goes along with the
// click so that the trace can be searched for it afterwards.
TEST_F(NativeHost, APageIsAnsweredByAClickThatRunsTheNextStep)
{
    NativeMessagingDriver& host = start(kTestHost);
    host.send(startPlugin());
    const ReceivedMessage setup = expectEvent("guiSetup");
    EXPECT_TRUE(setup.value["eventData"]["standardButtonWidthText"].isString());
    const ReceivedMessage page = expectEvent("setControls");
    EXPECT_EQ(page.value["eventData"]["button1"]["name"], "Next");
    EXPECT_EQ(page.value["eventData"]["button1"]["default"], true);

    host.send(buttonClick("button1", "572913"));
    expectEvent("setControls");
    const ReceivedMessage post = expectEvent("sendHttpPostRequest");
    EXPECT_EQ(post.value["eventData"]["url"], kReturnUrl);
    const std::string body = postedBody(post.value);
    // Searching at position 0 alone tests the beginning of the body. The ampersand ends the
    // number, so a longer code that begins with 0 would not match.
    EXPECT_EQ(body.rfind("ReturnCode=0&", 0), 0u) << body;

    // The run has ended its work but still answers until it is stopped.
    host.send(event("getNativeHostInfo"));
    expectEvent("nativeHostInfo");
    expectOrdinaryEnd();

    const std::string text = trace();
    // The click itself has to be in the trace; otherwise the absence of the number below could
    // just mean that nothing was written.
    EXPECT_NE(text.find("Receiving event 'buttonClick'"), std::string::npos);
    EXPECT_EQ(text.find("572913"), std::string::npos) << text;
}

TEST_F(NativeHost, ATypedPinInAChunkedClickNeverReachesTheTrace)
{
    NativeMessagingDriver& host = start(kTestHost);
    host.send(startPlugin());
    expectEvent("guiSetup");
    expectEvent("setControls");
    // Small pieces: the member name and the PIN are cut across chunks.
    const size_t chunks = host.sendChunked(buttonClick("button1", "8462051937"), 9);
    // Makes sure that the click really was split. With pieces of 9 characters the 10 digits of the
    // PIN cannot fit into one chunk, wherever the cuts fall.
    EXPECT_GT(chunks, 5u);
    expectEvent("setControls");
    expectEvent("sendHttpPostRequest");
    expectOrdinaryEnd();

    const std::string text = trace();
    EXPECT_NE(text.find("Receiving event 'buttonClick'"), std::string::npos);
    // Besides the whole PIN its first and its last six digits are looked for, as a traced chunk
    // would hold just a part of it.
    for (const std::string part : {"8462051937", "846205", "051937"}) {
        EXPECT_EQ(text.find(part), std::string::npos) << part;
    }
}

TEST_F(NativeHost, ThePagesPostDataCutAcrossChunksStaysOutOfTheTraceBothWays)
{
    // The post data comes back at the end of the posted result, which goes
    // out in chunks too when it is long.
    const std::string period = "Q7xZ9kP2mW4v";
    // The long secret has 90000 times 12, that is 1080000 characters. That is more than one chunk
    // of 819200 on the way in and, grown by a third as Base64, more than one frame on the way out.
    const struct {
        const char* name;
        size_t periods;
        bool longer; // than one chunk: cut where the extension cuts
    } cases[] = {{"a short start cut inside the post data", 1, false},
                 {"a start and a result longer than a chunk", 90000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string secret;
        for (size_t i = 0; i < c.periods; ++i) {
            secret += period;
        }
        Json::Value extra(Json::objectValue);
        extra["bankcode"] = "12A";
        extra["additionalpostdata"] = secret;
        Json::Value start = startPlugin(extra);
        start["eventData"]["inputParameters"]["type"] =
            "application/x-quenor-sealkit-hbci-software";
        // The position is taken from the same compact text that is cut into chunks. In the short
        // case the cut falls 6 characters into the 12 of the secret; the two assertions below make
        // sure that it lies inside the secret in both cases.
        const size_t at = toCompactJson(start).find(secret);
        const size_t piece = c.longer ? 819200 : at + period.size() / 2;
        ASSERT_LT(at, piece);
        ASSERT_GT(at + secret.size(), piece);

        NativeMessagingDriver& host = this->start(kHost);
        EXPECT_GE(host.sendChunked(start, piece), 2u);
        expectEvent("setControls");
        const ReceivedMessage post = expectEvent("sendHttpPostRequest");
        // The long result has to come in several frames and the short one in a single frame, so
        // each case really tests what its name says.
        EXPECT_EQ(post.frames.size() > 1, c.longer);
        const std::string body = postedBody(post.value);
        ASSERT_GE(body.size(), secret.size());
        EXPECT_EQ(body.substr(body.size() - secret.size()), secret);
        expectOrdinaryEnd();

        const std::string text = trace();
        EXPECT_NE(text.find("\"additionalpostdata\":\"(hidden, " + std::to_string(secret.size()) +
                            " characters)\""),
                  std::string::npos);
        // Two periods in a row give each piece of 5 characters that the repeated secret can
        // contain, also across the joint: from position 10 it is "4vQ7x". The trace may hold none
        // of them, so a leaked fragment is found wherever it was cut.
        const std::string twice = period + period;
        for (size_t i = 0; i < period.size(); ++i) {
            EXPECT_EQ(text.find(twice.substr(i, 5)), std::string::npos) << twice.substr(i, 5);
        }
        // The result's Base64: the groups that encode nothing but post data.
        const std::string data = post.value["eventData"]["data"].asString();
        // Three bytes make one group of four characters. Rounding up skips the group that still
        // mixes other fields with the secret: with 200 bytes before it, 202 / 3 = 67 groups are
        // skipped and the comparison starts at character 268. Rounding down for the end leaves out
        // a last group with padding.
        const size_t first = (body.size() - secret.size() + 2) / 3 * 4;
        const size_t end = body.size() / 3 * 4;
        // Wherever the 12 bytes of one period start, they fill at least three whole groups, that
        // is 12 characters.
        ASSERT_GE(end, first + 12);
        // The secret repeats every 12 bytes and so every 16 characters of Base64. Sixteen starting
        // points therefore cover all pieces of 8 characters, however long the secret is.
        for (size_t from = first; from + 8 <= end && from < first + 16; ++from) {
            EXPECT_EQ(text.find(data.substr(from, 8)), std::string::npos) << data.substr(from, 8);
        }
    }
}

// A click sent in chunks is interrupted by a whole message in the middle of the PIN. The remaining
// chunks then belong to no message that is being gathered, and no member name stands in them to
// tell that they carry typed text.
TEST_F(NativeHost, TheRestOfATypedTextThatAWholeMessageCutOffStaysOutOfTheTrace)
{
    const auto chunkOf = [](bool last, const std::string& content) {
        Json::Value chunk(Json::objectValue);
        chunk["transferMethod"] = "chunked";
        chunk["msgNo"] = 1;
        chunk["lastChunk"] = last;
        chunk["content"] = content;
        return chunk;
    };
    Json::Value extra(Json::objectValue);
    extra["bankcode"] = "12A";
    Json::Value start = startPlugin(extra);
    start["eventData"]["inputParameters"]["type"] = "application/x-quenor-sealkit-hbci-software";
    const std::string click = toCompactJson(buttonClick("button1", "8462051937"));
    // Cuts after the fourth digit: the first chunk ends in 8462 and the rest begins with 051937.
    const size_t cut = click.find("8462051937") + 4;

    NativeMessagingDriver& host = this->start(kHost);
    host.send(start);
    expectEvent("setControls");
    expectEvent("sendHttpPostRequest");
    host.send(chunkOf(false, click.substr(0, cut)));
    host.send(event("getNativeHostInfo"));
    // The answer shows that the whole message was handled although a chunked one was still open.
    expectEvent("nativeHostInfo");
    // An empty chunk comes between the interruption and the rest, so hiding just the one chunk
    // after the interruption would not be enough.
    host.send(chunkOf(false, ""));
    host.send(chunkOf(true, click.substr(cut)));
    // No answer to the click may come, since its text was never completed; a further message would
    // fail here.
    expectOrdinaryEnd();

    const std::string text = trace();
    EXPECT_NE(text.find("Receiving event 'getNativeHostInfo'"), std::string::npos) << text;
    // The first part is searched with its opening quote, because four digits alone could also turn
    // up in a time or a length.
    for (const std::string part : {"\"8462", "051937"}) {
        EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
    }
}

// The page's post data where no search of the text for its name finds it:
// in chunks that belong to no message being gathered, and in a whole start
// whose member the host reads although its text is written otherwise.
TEST_F(NativeHost, ThePagesPostDataStaysOutOfTheTraceWhereverItsTextStands)
{
    const std::string secret = "Q7xZ9kP2mW4v";
    // Returns the frame as text, so that it can stand in one list with frames written by hand and
    // go out through sendFrame().
    const auto chunkFrame = [](int msgNo, bool last, const std::string& content) {
        Json::Value chunk(Json::objectValue);
        chunk["transferMethod"] = "chunked";
        chunk["msgNo"] = msgNo;
        chunk["lastChunk"] = last;
        chunk["content"] = content;
        return toCompactJson(chunk);
    };
    const std::string info = toCompactJson(event("getNativeHostInfo"));
    // A start of the shipped program's type that ends at once with a
    // parameter error, its post data member written as `member`.
    Json::Value extra(Json::objectValue);
    extra["bankcode"] = "12A";
    Json::Value plainStart = startPlugin(extra);
    plainStart["eventData"]["inputParameters"]["type"] =
        "application/x-quenor-sealkit-hbci-software";
    const std::string startText = toCompactJson(plainStart);
    const std::string parametersOpen = "\"inputParameters\":{";
    const size_t parametersAt = startText.find(parametersOpen) + parametersOpen.size();
    // Puts a member written by hand right behind the opening brace of the parameters. A serializer
    // would normalize the spelling and lose the blank or the escape that the case is about. The
    // comma is right because other parameters follow.
    const auto startWith = [&](const std::string& member) {
        return startText.substr(0, parametersAt) + member + "," + startText.substr(parametersAt);
    };
    // Head, secret and tail form a complete start event when joined. The cases divide the secret
    // between them, so neither chunk alone can be read as JSON.
    const std::string head = "{\"eventData\":{\"inputParameters\":{\"additionalpostdata\":\"";
    const std::string tail = "\"}},\"eventName\":\"startPlugin\"}";
    // Here the member opens last, so that "}}} closes a complete request with empty post data.
    // That request is answered, and what comes after it under the same number is left over.
    const std::string infoHead =
        "{\"eventName\":\"getNativeHostInfo\",\"eventData\":{\"inputParameters\":"
        "{\"additionalpostdata\":\"";
    // The first three cases send leftovers of chunked messages: after a finished message, after
    // two interruptions, and after an interruption with another completed message. Their secret
    // may neither be traced nor lead to a result. The last two are whole starts that the host does
    // read, so the secret has to come back in the result and still be masked in the trace.
    const struct {
        const char* name;
        std::vector<std::string> frames;
        std::vector<std::string> answers; // the events the host sends back, in order
        bool posted;                      // the start was read: its result carries the secret
    } cases[] = {
        {"a chunk after the last",
         {chunkFrame(1, false, infoHead), chunkFrame(1, true, "\"}}}"),
          chunkFrame(1, true, secret + "\"}}}")},
         {"nativeHostInfo"},
         false},
        {"the rest of a message cut off before another one was cut off",
         {chunkFrame(1, false, head + secret.substr(0, 6)), info,
          chunkFrame(2, false, info.substr(0, 20)), info,
          chunkFrame(1, true, secret.substr(6) + tail)},
         {"nativeHostInfo", "nativeHostInfo"},
         false},
        {"a message cut off by a whole one, then another completed, then its rest",
         {chunkFrame(1, false, head + secret.substr(0, 6)), info, chunkFrame(2, true, info),
          chunkFrame(1, true, secret.substr(6) + tail)},
         {"nativeHostInfo", "nativeHostInfo"},
         false},
        {"a blank after the colon",
         {startWith("\"additionalpostdata\": \"" + secret + "\"")},
         {"setControls", "sendHttpPostRequest"},
         true},
        {"an escaped letter in the name",
         {startWith("\"additional\\u0070ostdata\":\"" + secret + "\"")},
         {"setControls", "sendHttpPostRequest"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NativeMessagingDriver& host = start(kHost);
        for (const std::string& frame : c.frames) {
            host.sendFrame(frame);
        }
        // Just the listed events may come. A host that joined leftover chunks to a message would
        // send one more, which the ordinary end below does not accept.
        for (const std::string& answer : c.answers) {
            const ReceivedMessage message = expectEvent(answer);
            if (answer == "sendHttpPostRequest") {
                const std::string body = postedBody(message.value);
                EXPECT_EQ(body.substr(body.size() - secret.size()), secret) << body;
            }
        }
        expectOrdinaryEnd();

        const std::string text = trace();
        // The closing line shows that the trace reaches to the end of the run, so the search below
        // covers all that was written.
        EXPECT_NE(text.find("Stopping Zantrel-Sign service"), std::string::npos) << text;
        // The halves are searched one by one because the chunks in two of the cases carry 6
        // characters each; the whole secret would not be found even if both halves had been
        // traced.
        for (const std::string& part : {secret.substr(0, 6), secret.substr(6)}) {
            EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
        }
        if (c.posted) {
            EXPECT_NE(text.find("\"additionalpostdata\":\"(hidden, 12 characters)\""),
                      std::string::npos)
                << text;
        }
    }
}

TEST_F(NativeHost, MultiMegabyteEventsTravelInChunksBothWays)
{
    // The page's additional post data comes back at the end of the result.
    std::string additional = "extra=";
    // Grows the text to 3 MiB from the repeated alphabet, so that a lost or exchanged chunk would
    // most likely show in the comparison at the end.
    for (int i = 0; additional.size() < 3 * 1024 * 1024; ++i) {
        additional += static_cast<char>('a' + i % 26);
    }
    Json::Value extra(Json::objectValue);
    extra["additionalpostdata"] = additional;

    NativeMessagingDriver& host = start(kTestHost);
    // 3145728 characters in pieces of 819200 need at least four chunks.
    EXPECT_GE(host.sendChunked(startPlugin(extra), 819200), 4u);
    expectEvent("guiSetup");
    expectEvent("setControls");
    host.send(buttonClick("button1", ""));
    expectEvent("setControls");
    const ReceivedMessage post = expectEvent("sendHttpPostRequest");
    // Base64 turns 3 MiB into 4 MiB, which would fill four frames of 1 MiB completely. The text
    // around it makes a fifth one necessary.
    EXPECT_GE(post.frames.size(), 5u);
    for (const std::string& frame : post.frames) {
        EXPECT_LE(frame.size(), 1048576u);
    }
    const std::string body = postedBody(post.value);
    ASSERT_GE(body.size(), additional.size());
    // Compares the end of the body, as the additional data follows the fields of the result
    // itself.
    EXPECT_EQ(body.substr(body.size() - additional.size()), additional);
    expectOrdinaryEnd();
}

TEST_F(NativeHost, ChunksOfATextThatIsAllEscapesStayWithinTheBrowsersFrameLimit)
{
    // The target comes back unchanged in the posted result; serialized, each
    // of its characters takes two bytes, and four inside a chunk.
    std::string target;
    // Adds a quote and a backslash at a time until 1200000 characters are reached; both are
    // characters that JSON has to escape.
    while (target.size() < 1200000) {
        target += "\"\\";
    }
    Json::Value extra(Json::objectValue);
    extra["bankcode"] = "12A";
    Json::Value start = startPlugin(extra);
    start["eventData"]["inputParameters"]["returntarget"] = target;

    NativeMessagingDriver& host = this->start(kTestHost);
    host.sendChunked(start, 400000);
    expectEvent("setControls");
    const ReceivedMessage post = expectEvent("sendHttpPostRequest");
    // At four bytes for each character the target alone takes 4800000 bytes, so a single frame
    // cannot hold it. The check of every frame below is the stricter one: a chunk size counted
    // before the escaping would go over the limit.
    EXPECT_GE(post.frames.size(), 3u);
    for (const std::string& frame : post.frames) {
        EXPECT_LE(frame.size(), 1048576u);
    }
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of more than a
    // million characters.
    EXPECT_TRUE(post.value["eventData"]["target"] == target);
    expectOrdinaryEnd();
}

TEST_F(NativeHost, CharactersCutBetweenTheirHalvesByTheExtensionArePostedUnchanged)
{
    // The return target comes back in the posted result, and the page's
    // post data at the end of its body.
    const std::string text = "Zahlung \xf0\x9f\x98\x80 an M\xc3\xbcller \xf0\x9f\x92\xb6";
    Json::Value extra(Json::objectValue);
    extra["bankcode"] = "12A";
    extra["additionalpostdata"] = text;
    Json::Value start = startPlugin(extra);
    start["eventData"]["inputParameters"]["returntarget"] = text;
    // A type whose modes the shipped program has.
    start["eventData"]["inputParameters"]["type"] = "application/x-quenor-sealkit-hbci-software";

    // The extension holds the serialized text as UTF-16 and cuts it at unit
    // positions: here between the halves of every character outside the BMP.
    const std::u16string serialized = Platform::utf8ToUtf16(toCompactJson(start));
    std::vector<size_t> cuts;
    for (size_t at = 0; at < serialized.size(); ++at) {
        // The units from D800 to DBFF are first halves of a pair, and the position after one lies
        // between the two halves. The first chunk thus ends in a lone half, and the next one
        // begins with its partner.
        if (serialized[at] >= 0xD800 && serialized[at] <= 0xDBFF) {
            cuts.push_back(at + 1);
        }
    }
    // Two characters outside the BMP, each in the return target and in the post data, make four
    // cuts. The other non-ASCII letter is a single unit and gives none.
    ASSERT_EQ(cuts.size(), 4u);

    NativeMessagingDriver& host = this->start(kHost);
    for (const std::string& frame : browserChunks(serialized, cuts, 1)) {
        // The frames go out just as they were built. Decoding each chunk to UTF-8 by itself would
        // turn the halves into replacement characters, so the host has to join them before the
        // comparison below can hold.
        host.sendFrame(frame);
    }
    expectEvent("setControls");
    const ReceivedMessage post = expectEvent("sendHttpPostRequest");
    EXPECT_EQ(post.value["eventData"]["target"], text);
    const std::string body = postedBody(post.value);
    ASSERT_GE(body.size(), text.size());
    EXPECT_EQ(body.substr(body.size() - text.size()), text);
    expectOrdinaryEnd();
}

TEST_F(NativeHost, AFrameNestedTooDeepIsTracedByItsLengthAndEndsTheRunAsAParseError)
{
    // 1001 arrays inside two objects go beyond the depth the reader accepts. The typed text stands
    // before them, so it has already been passed when the reading fails.
    const std::string frame =
        R"({"eventData":{"buttonName":"button1","editBoxText":"8462051937","x":)" +
        std::string(1001, '[') + std::string(1001, ']') + R"(},"eventName":"buttonClick"})";
    NativeMessagingDriver& host = start(kTestHost);
    host.send(startPlugin());
    expectEvent("guiSetup");
    expectEvent("setControls");
    host.sendFrame(frame);
    // The failed read ends the run, yet the process still ends with exit code 0 and sends nothing
    // more.
    expectOrdinaryEnd();

    const std::string text = trace();
    // The line break directly after the number proves that no message text follows on that line.
    const size_t received =
        text.find("Receiving message from browser: length=" + std::to_string(frame.size()) + "\n");
    EXPECT_NE(received, std::string::npos) << text;
    // Searching from the traced length onwards also checks the order: first the message, then its
    // error.
    EXPECT_NE(text.find("Browser communication failed. Parse error", received), std::string::npos)
        << text;
    EXPECT_EQ(text.find("8462051937"), std::string::npos);
    // JsonCpp names its stackLimit when a text is nested too deep. The trace has to show the
    // general parse error and not this inner text.
    EXPECT_EQ(text.find("stackLimit"), std::string::npos) << text;
}

TEST_F(NativeHost, AStopEndsTheProgramWithoutReadingFurther)
{
    NativeMessagingDriver& host = start(kTestHost);
    host.send(startPlugin());
    expectEvent("guiSetup");
    expectEvent("setControls");
    host.send(event("stopPlugin"));
    // Sent after the stop on purpose: if the host still read it, an answer would arrive and the
    // ordinary end would fail.
    host.send(event("getNativeHostInfo"));
    expectOrdinaryEnd();
    const std::string text = trace();
    EXPECT_NE(text.find("Receiving event 'stopPlugin'"), std::string::npos);
    // A requested stop is no failure, in contrast to an input that just ends, which the next test
    // expects to see as an error.
    EXPECT_EQ(text.find("[ERR]"), std::string::npos) << text;
}

// Breaks off the input of a running page in different ways. In every case the host must trace an
// error, then its normal closing line, and end with exit code 0 without sending anything.
TEST_F(NativeHost, TheEndOfInputEndsTheRunWithAnErrorTraceAndExitCodeZero)
{
    struct Case {
        std::string name;
        std::string bytes; // sent after the start, before the input closes
    };
    // A frame starts with four length bytes, lowest first. The second case sends two of them; the
    // third announces 0x20 = 32 bytes and sends 12. Where a text contains zero bytes its size is
    // given, as the string would otherwise end at the first one: 4 + 12 = 16.
    const std::vector<Case> cases = {
        {"between frames", ""},
        {"inside the length", std::string("\x10\x00", 2)},
        {"inside a frame", std::string("\x20\x00\x00\x00{\"eventName\"", 16)},
        {"after a frame of length 0", std::string(4, '\0')},
        {"after a frame that is no JSON", makeFrame("{{{")},
        {"after an event name of the wrong type", makeFrame(R"({"eventName":[1]})")},
        {"after a broken chunk sequence",
         makeFrame(R"({"transferMethod":"chunked","msgNo":1,"lastChunk":false,"content":"{"})") +
             makeFrame(R"({"transferMethod":"chunked","msgNo":2,"lastChunk":true,"content":"}"})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeMessagingDriver& host = start(kTestHost);
        host.send(startPlugin());
        expectEvent("guiSetup");
        expectEvent("setControls");
        // Written as they are, without a frame around them. For the first case this sends nothing,
        // so there the error comes from the closed input alone.
        host.sendBytes(c.bytes);
        expectOrdinaryEnd();
        const std::string text = trace();
        const size_t error = text.find("[ERR]");
        EXPECT_NE(error, std::string::npos) << text;
        // Searched from the error onwards, so the service has to stop in the ordinary way after
        // the error and not before it. Should no error be found, the position is npos and this
        // check fails too.
        EXPECT_NE(text.find("Stopping Zantrel-Sign service", error), std::string::npos) << text;
    }
}

} // namespace
