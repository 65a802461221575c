// The failure mapping of the card main, one table over its rows: a step of
// a card mode throws after the card has started, and the run shows the
// row's page (message, placeholders, trace-copy button) or ends with the
// row's return code.
#include "ScriptedCard.h"

#include "CardModes/OperativeCardMain.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/CardCommandOrCardPinException.h"
#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/DllLoaderException.h"
#include "Common/Exceptions/InitialPasswordException.h"
#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/TimeoutOrSigPinException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Core/CardReaderClassMismatchException.h"
#include "Core/MalformedPinException.h"
#include "Core/NoActiveReadersFoundException.h"
#include "Core/PinChangeNotSupportedException.h"
#include "Core/PinRegexMismatchException.h"
#include "Core/TerminatePluginException.h"
#include "Core/Tools.h"
#include "Core/WrongMediumException.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "support/RecordingGui.h"
#include "support/RecordingHttpServices.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;

namespace {

// Lets a row raise a failure that is known by its name alone. All such rows throw this one C++
// type, so the name is the only thing that can lead them to different pages or return codes.
class NamedException : public SecurityApi::BaseException {
public:
    // The text "named failure" matters: the rows for return codes 901, 903 and 904 expect it back
    // as the posted ReturnMessage.
    explicit NamedException(std::string_view name) : BaseException("named failure", 1, "test")
    {
        setName(name);
    }
};

// A card mode whose step after the card start throws what the test says.
class ThrowingMode : public OperativeCardMain {
public:
    ThrowingMode(HeapObjectPtr<SecurityBoxFactory> factory, HeapObjectPtr<InputParameters> params,
                 HeapObjectPtr<Logger> logger)
        : OperativeCardMain(std::move(factory), std::move(params), std::move(logger))
    {
    }
    // Hands fail() to the card flow as the step to run and does not call it here. What the test
    // set up is therefore thrown from inside the flow, after the identify page, as a real mode's
    // step would throw it.
    void startMode() override
    {
        startCardFlow(Msg::forId(MsgId::CardIdentifyMedium), ButtonType::Next,
                      TemplateGuiButtonCallback<ThrowingMode>::create(this, &ThrowingMode::fail),
                      0);
    }
    void finishMode() override {}
    // Throws inside guarded(), which turns the exception into the page or return code under test.
    // The thrower must be set before the run: an empty std::function would throw
    // std::bad_function_call and so look like a foreign std::exception.
    void fail()
    {
        guarded([this] { thrower(); });
    }
    // Sets the flag that the base class holds. Call it between making the mode and startPlugin(),
    // so that the flag is in place when the failure is mapped.
    void setChipTan() { chipTanMode_ = 1; }

    std::function<void()> thrower;
};

using Thrower = std::function<void()>;

// Gives back a closure that builds and throws an E when it is called. The arguments are taken and
// captured by value, so the closure outlives the table's initialiser and can throw a new exception
// on each run. raise<WrongPinException>("w", 1, "t", 1) ends in throw WrongPinException("w", 1,
// "t", 1).
template <class E, class... Args> Thrower raise(Args... args)
{
    return [=] { throw E(args...); };
}

// The counterpart of raise() for failures told apart by name; the closure keeps its own copy of
// the name.
Thrower named(std::string name)
{
    return [name] { throw NamedException(name); };
}

// What a row must produce: a page (message id, trace-copy button, a text
// the resolved message holds) or a return code with its return message.
struct Row {
    // The defaults let a plain page row stop after the copy flag. Arguments go by position, so a
    // row that needs flags must also fill code, holds and card, with "" and nullptr where it has
    // nothing to say.
    Row(std::string what_, Thrower thrower_, int32_t messageId_, bool copy_, std::string code_ = "",
        std::string holds_ = "", std::function<void(ZsTest::CardScript&)> card_ = nullptr,
        std::string flags_ = "")
        : what(std::move(what_)), thrower(std::move(thrower_)), messageId(messageId_), copy(copy_),
          code(std::move(code_)), holds(std::move(holds_)), card(std::move(card_)),
          flags(std::move(flags_))
    {
    }

    std::string what;
    Thrower thrower;
    // Read for page rows only; rows that end with a return code put -1 here.
    int32_t messageId;
    // Whether the page must offer the Details button. The comparison works both ways, so a button
    // that appears where the row says false fails too.
    bool copy;
    // Decides the kind of row: when it is not empty, expectRow() checks the posted form and leaves
    // the page alone.
    std::string code;
    // Part of the page's text for a page row, but the complete ReturnMessage for a code row. A
    // page row may leave it empty to skip the check; a code row may not.
    std::string holds;
    // Changes the fresh script before the mode is made. A null function leaves the card at its
    // defaults.
    std::function<void(ZsTest::CardScript&)> card;
    std::string flags;
};

// Keeps the objects of the latest run as members, so a test can look at the gui, the logger or the
// mode after expectRow() returns. The next run replaces them, which is why such checks must come
// before it.
class FailureMapping : public ::testing::Test {
protected:
    // Plays one row from start to failure: a new script, parameters, gui, logger and mode, then
    // the start and one press of Next. Nothing but the settings sandbox carries over between rows.
    void run(const Row& row)
    {
        // A new script for each run, because the box writes retry counts and changed PINs back
        // into it and one row would otherwise change the card of the next.
        script = std::make_shared<ZsTest::CardScript>();
        // Must come before the start, since the box answers its queries from the script from the
        // first call on.
        if (row.card) {
            row.card(*script);
        }
        params = SecurityApi::makeHeapObject<InputParameters>();
        params->set("Type", "application/x-quenor-sealkit-hbci-chipcard");
        params->set("ReturnURL", "https://bank.example/return");
        params->set("ModeFlags", row.flags);
        // The three labels differ so that the text of a page shows which PIN the mapping chose: a
        // row that holds "Sig-PIN" fails when the card PIN's label was used. They are handed over
        // in Base64.
        params->set("SignaturePinLabel", Tools::base64Encode("Sig-PIN"));
        params->set("CardPinLabel", Tools::base64Encode("Card-PIN"));
        params->set("TanPinLabel", Tools::base64Encode("Tan-PIN"));
        http = std::make_unique<ZsTest::RecordingHttpServices>();
        gui = ZsTest::RecordingGui::create(params);
        gui->setSize(640, 480);
        logger = SecurityApi::makeHeapObject<Logger>();
        mode = SecurityApi::makeHeapObject<ThrowingMode>(
            SecurityApi::makeHeapObject<ZsTest::ScriptedCardFactory>(script), params, logger);
        // Has to be set before startPlugin(), because the step may run at any time from then on.
        mode->thrower = row.thrower;
        mode->startPlugin(http->startData(gui, BrowserType::NativeMessaging, ""));
        // The press takes the run past its first page and into the throwing step. The assertion
        // ends run() alone; the caller goes on with its own checks.
        ASSERT_TRUE(gui->press(ButtonType::Next)) << row.what;
    }

    // Runs the row, then checks one of two outcomes. A row with a code needs a post with that code
    // and text; any other row needs a page and no post at all, so a run that shows the right page
    // but also ends is caught.
    void expectRow(const Row& row)
    {
        SCOPED_TRACE(row.what);
        run(row);
        if (!row.code.empty()) {
            // Guards the back() below, which is undefined on an empty list.
            ASSERT_FALSE(http->posts().empty());
            std::map<std::string, std::string> fields;
            // Turns the last post's form into a map, where a repeated name keeps its last value. A
            // name that was not posted reads as an empty string and so fails the comparison with
            // the code.
            for (auto& [name, value] : ZsTest::formFields(http->posts().back().data)) {
                fields[name] = value;
            }
            EXPECT_EQ(fields["ReturnCode"], row.code);
            // A code row names the posted text as well.
            EXPECT_FALSE(row.holds.empty());
            // The posted text must match in full, unlike a page's text, which only has to contain
            // the row's words.
            EXPECT_EQ(fields["ReturnMessage"], row.holds);
            return;
        }
        EXPECT_TRUE(http->posts().empty());
        EXPECT_EQ(gui->lastPage().messageId(), row.messageId);
        EXPECT_EQ(gui->hasButton(ButtonType::Details), row.copy);
        if (!row.holds.empty()) {
            EXPECT_NE(gui->lastPage().messageText().find(row.holds), std::string::npos)
                << gui->lastPage().messageText();
        }
    }

    // Declared first and so destroyed last: members go in reverse order, and the sandbox is still
    // there while the fixture lets go of the mode, the logger and the gui.
    ZsTest::SettingsSandbox settings;
    std::shared_ptr<ZsTest::CardScript> script;
    HeapObjectPtr<InputParameters> params;
    std::unique_ptr<ZsTest::RecordingHttpServices> http;
    HeapObjectPtr<ZsTest::RecordingGui> gui;
    HeapObjectPtr<Logger> logger;
    HeapObjectPtr<ThrowingMode> mode;
};

// The id reported by pages whose text is joined at run time and so has no single catalogue key.
// The id alone cannot tell such pages apart, so the rows that use it also give a piece of the
// text.
constexpr int32_t kJoined = MsgId::FROM_STRING;

// Some rows use the same exception on different cards. A password length failure names no PIN, so
// it gets the general page while the card has a separate signature PIN and the Card-PIN page once
// digitalPin is false. A malformed PUK gives the fixed page at 8 to 8 digits and the variable one
// when maxPuk is 12.
TEST_F(FailureMapping, EveryRowOfTheTable)
{
    using namespace SecurityApi;
    // WrongPinException does not say how many tries remain, so the count has to come from the
    // card: triesLeft(3) makes the box report 3 and the page say "You have 3 further attempts".
    // With 0 the box also reports the PIN as blocked.
    const auto triesLeft = [](int32_t n) {
        return [n](ZsTest::CardScript& c) { c.pinRetries = n; };
    };
    // A blocked PIN that no PUK can free. With the reset supported, 0 tries lead to the page that
    // offers to unblock; with both resets off, the same exception ends the run with code 202.
    const auto noReset = [](ZsTest::CardScript& c) {
        c.pinRetries = 0;
        c.resetSupported = false;
        c.digitalResetSupported = false;
    };
    // The exceptions number the PINs in two ways. WrongPinException and VerificationException take
    // 1 for the card PIN and 2 for the signature PIN, while MalformedPinException,
    // PinChangeNotSupportedException and PinRegexMismatchException start at 0 for the card PIN.
    // VerificationException also brings its tries as first argument: (2, "v", 1, "t", 2) means two
    // tries left on the signature PIN, hence "Sig-PIN" and "You have 2" in the text.
    const std::vector<Row> rows = {
        // 1: wrong or blocked PIN, by the tries left
        {"wrong PIN, 3 tries", raise<WrongPinException>("w", 1, "t", 1), kJoined, false, "",
         "You have 3 further attempts", triesLeft(3)},
        {"wrong PIN, 1 try", raise<WrongPinException>("w", 1, "t", 1), kJoined, false, "",
         "This is your last attempt", triesLeft(1)},
        {"wrong PIN, 0 tries, PUK", raise<WrongPinException>("w", 1, "t", 1),
         MsgId::CardPinBlockedUnblockNow, false, "", "Card-PIN", triesLeft(0)},
        {"wrong PIN, 0 tries, no PUK", raise<WrongPinException>("w", 1, "t", 1), -1, false, "202",
         "Chipcard is blocked", noReset},
        {"verification, 2 tries", raise<VerificationException>(2, "v", 1, "t", 2), kJoined, false,
         "", "Sig-PIN you have entered is incorrect. You have 2"},
        {"verification, 1 try", raise<VerificationException>(1, "v", 1, "t", 1), kJoined, false, "",
         "last attempt"},
        {"verification, 0 tries", raise<VerificationException>(0, "v", 1, "t", 2),
         MsgId::CardPinBlockedUnblockNow, false, "", "Sig-PIN"},
        {"authentication blocked, silent with suppression",
         raise<AuthenticationBlockedException>("b", 1, "t", 1), MsgId::ErrorCardChipcardLocked,
         true, "", "", noReset, "SuppressBlockedCardResponse"},
        {"authentication blocked, PUK unlock suppressed",
         raise<AuthenticationBlockedException>("b", 1, "t", 1), -1, false, "202",
         "Chipcard is blocked", nullptr, "SuppressBlockedCardUnlockWithPuk"},
        // 2
        {"password invalid", raise<PasswordInvalidException>("p", 1, "t"), MsgId::ErrorCardWrongPIN,
         false, "", "PIN"},
        // 3
        {"malformed card PIN", raise<MalformedPinException>("m", 0, 1, "t"),
         MsgId::ErrorCardMalformedPinNumericVarLength, false, "", "Card-PIN"},
        {"malformed signature PIN", raise<MalformedPinException>("m", 1, 1, "t"),
         MsgId::ErrorCardMalformedPinNumericVarLength, false, "", "Sig-PIN"},
        {"password length, separate signature PIN", raise<PasswordLengthException>("l", 1, "t"),
         MsgId::ErrorWrongPinLength, false},
        {"password length, one PIN", raise<PasswordLengthException>("l", 1, "t"),
         MsgId::ErrorCardMalformedPinNumericVarLength, false, "", "Card-PIN",
         [](ZsTest::CardScript& c) { c.digitalPin = false; }},
        // 4
        {"malformed PUK, fixed", named("MalformedPukException"),
         MsgId::ErrorCardMalformedPukFixedLength, false, "", "8"},
        {"malformed PUK, variable", named("MalformedPukException"),
         MsgId::ErrorCardMalformedPukVarLength, false, "", "12",
         [](ZsTest::CardScript& c) { c.maxPuk = 12; }},
        // 5
        {"bank not found", named("BankNotFoundException"), MsgId::ErrorCardBankNotFoundOnMedium,
         true},
        // 6
        {"reader not found", raise<CardReaderCommunicationException>("c", 1, "t", 1),
         MsgId::ErrorCardCardReaderNotFound, true},
        {"reader used elsewhere", raise<CardReaderCommunicationException>("c", 1, "t", 2),
         MsgId::ErrorCardCardReaderBlockedByOtherApplication, true},
        {"reader failure", raise<CardReaderCommunicationException>("c", 1, "t", 7),
         MsgId::ErrorCardCardReaderCommunicationError, true},
        // 7
        {"driver", raise<DllLoaderException>("d", std::string("libx.so"), 1, "t"),
         MsgId::ErrorCardDriverLoadingError, true, "", "libx.so"},
        // 8
        {"init media", named("InitMediaException"), MsgId::ErrorCardErrorAccessingMedium, true},
        {"missing media", named("MissingMediaException"), MsgId::ErrorCardErrorAccessingMedium,
         true},
        // 9, 10, 11, 12
        {"timeout", named("TimeoutException"), MsgId::ErrorPinTimeout, false},
        {"user break", named("UserBreakException"), MsgId::ErrorUserBreak, false},
        {"secoder user break", named("SecoderUserbreakException"), MsgId::ErrorUserBreak, false},
        {"password abort", named("PasswordAbortException"), MsgId::ErrorUserBreak, false},
        {"select application", named("SelectCardApplicationException"),
         MsgId::ErrorCardMediumNotSupported, true},
        {"config file", named("CardReaderConfigFileNotFoundException"),
         MsgId::ErrorCardCardReaderConfigFileNot, true},
        // 13, 14
        {"no active readers", raise<NoActiveReadersFoundException>("n", 1, "t", 0),
         MsgId::ErrorCardNoActiveReadersFound, true},
        {"no active but blocked readers", raise<NoActiveReadersFoundException>("n", 1, "t", 1),
         MsgId::ErrorCardNoActiveButBlockedReadersFound, true},
        {"class mismatch", raise<CardReaderClassMismatchException>("c", 1, "t", 0),
         MsgId::ErrorCardCardReaderDoesNotFulfillSecurityRequirements, true},
        {"class mismatch, blocked", raise<CardReaderClassMismatchException>("c", 1, "t", 1),
         MsgId::ErrorCardCardReaderDoesNotFulfillSecurityRequirementsButBlockedReadersFound, true},
        // 15, 16
        {"card command", raise<CardCommandException>("c", CardResponse(), 1, "t"),
         MsgId::ErrorCardGeneralCardError, true},
        {"no space", named("NoSpaceException"), MsgId::ErrorCardNoFreeSpaceOnCard, false},
        // 17, 18
        {"PIN_EG failure", named("PinEgAuthenticationFailureException"), -1, false, "204",
         "Verification of PIN_EG failed."},
        {"PIN_EG failure, suppressed", named("PinEgAuthenticationFailureException"),
         MsgId::ErrorCardChipcardLocked, true, "", "", nullptr, "SuppressBlockedCardResponse"},
        {"PIN_EG blocked", named("PinEgAuthenticationBlockedException"), -1, false, "203",
         "Chipcard is blocked"},
        {"PIN_EG blocked, suppressed", named("PinEgAuthenticationBlockedException"),
         MsgId::ErrorCardChipcardLocked, true, "", "", nullptr, "SuppressBlockedCardResponse"},
        // 19 to 22
        {"new PINs differ", named("NewPinsNotEqualException"), MsgId::ErrorNewPinsAreNotEqual,
         false},
        {"bank keys not found", named("BankKeysNotFoundException"), -1, false, "205",
         "Bank key not found on chipcard."},
        {"bank key hash", named("BankKeyHashValueMismatchException"),
         MsgId::ErrorBankKeyHashValueMismatch, false},
        {"hash value not found", named("HashValueNotFoundException"),
         MsgId::ErrorCardBankKeyHashValueNotFound, false},
        // 23, 24: the TAN PIN's label
        {"card command or TAN PIN", named("CardCommandOrTanPinException"),
         MsgId::ErrorCardCardCommandErrorOrTransportPin, false, "", "Tan-PIN"},
        {"timeout or TAN PIN", named("TimeoutOrTanPinException"),
         MsgId::ErrorCardTimeoutOrTransportPin, false, "", "Tan-PIN"},
        // 25 to 27
        {"digital signature", named("DigitalSignatureNotSupportedException"),
         MsgId::ErrorCardDigitalSignatureNotSupported, false},
        {"PIN change, signature", raise<PinChangeNotSupportedException>("p", 1, 1, "t"),
         MsgId::ErrorCardPinChangeNotSupported, false, "", "Sig-PIN"},
        {"PIN change, card", raise<PinChangeNotSupportedException>("p", 0, 1, "t"),
         MsgId::ErrorCardPinChangeNotSupported, false, "", "Card-PIN"},
        {"PIN pattern", raise<PinRegexMismatchException>("r", 0, 1, "t"),
         MsgId::ErrorPinFormatMismatch, false, "", "Card-PIN"},
        // 28 to 31
        {"missing parameter", named("MissingInputParameterException"), -1, false, "901",
         "named failure"},
        {"parameter format", named("InvalidInputParameterFormatException"), -1, false, "903",
         "named failure"},
        {"parameter not allowed", named("InputParameterNotAllowedException"), -1, false, "904",
         "named failure"},
        {"terminate", raise<TerminatePluginException>(777, "end", 1, "t"), -1, false, "777", "end"},
        // 32
        {"wrong medium", raise<WrongMediumException>("w", 1, "t", 0, 0),
         MsgId::ErrorCardWrongMedium, false},
        {"wrong medium, blocked", raise<WrongMediumException>("w", 1, "t", 0, 1),
         MsgId::ErrorCardWrongMediumButBlockedReadersFound, true},
        {"no suitable medium", raise<WrongMediumException>("w", 1, "t", 1, 0),
         MsgId::ErrorCardMediumNotSupported, true},
        {"no suitable medium, blocked", raise<WrongMediumException>("w", 1, "t", 1, 1),
         MsgId::ErrorCardMediumNotSupportedButBlockedReadersFound, true},
        // 33 to 40
        {"bank signature", named("InvalidSignatureException"), MsgId::ErrorCardInvalidBankSignature,
         false},
        {"secoder command", named("SecoderCommandException"), MsgId::ErrorCardSecoderCommandError,
         true},
        {"secoder", named("SecoderNotSupportedException"), MsgId::ErrorCardSecoderNotSupported,
         true},
        {"secoder timeout", named("SecoderTimeoutException"),
         MsgId::ErrorCardSecoderVisualisationTimeout, false},
        {"file", named("FileIoException"), MsgId::ErrorAccessingFile, false},
        {"DTA", named("DTAParseException"), MsgId::ErrorInvalidDTAFile, false},
        {"SEPA", named("SEPAParseException"), MsgId::ErrorInvalidSEPAFile, false},
        {"not supported", named("NotSupportedException"), MsgId::ErrorOperationNotSupported, true},
        // 41 and what is no BaseException
        {"unnamed class", named("PluginTerminationException"), MsgId::ErrorUnclassifiedException,
         true},
        {"std::exception", [] { throw std::runtime_error("foreign"); },
         MsgId::ErrorUnclassifiedException, true},
        {"anything", [] { throw 42; }, MsgId::ErrorUnclassifiedException, true},
    };
    // A failed row does not stop the table: an ASSERT in expectRow() leaves that call alone, and
    // the loop goes on.
    for (const Row& row : rows) {
        expectRow(row);
    }
}

// The same exception means different things on different cards. On the default card it is a
// general card error with the trace-copy button; on a SECCOS 5 card the transport PIN may be the
// cause, so the page names the PIN and drops that button. The suppressing flag brings back the
// plain timeout page even on SECCOS 5.
TEST_F(FailureMapping, TheTransportPinClauses)
{
    using namespace SecurityApi;
    // Sets the SECCOS 5 answer alone; the general SECCOS answer is already true by default.
    const auto seccos5 = [](ZsTest::CardScript& c) { c.seccos5 = true; };
    const std::vector<Row> rows = {
        {"command or card PIN, SECCOS 6", raise<CardCommandOrCardPinException>("c", 1, "t"),
         MsgId::ErrorCardGeneralCardError, true},
        {"command or card PIN, SECCOS 5", raise<CardCommandOrCardPinException>("c", 1, "t"),
         MsgId::ErrorCardCardCommandErrorOrTransportPin, false, "", "Card-PIN", seccos5},
        {"timeout or signature PIN, warning suppressed",
         raise<TimeoutOrSigPinException>("t", 1, "t"), MsgId::ErrorPinTimeout, false, "", "",
         seccos5, "SuppressTransportPinWarning"},
        {"initial signature PIN", raise<InitialPasswordException>(2, "i", 1, "t"),
         MsgId::ErrorCardTransportPin, false, "", "Sig-PIN"},
    };
    for (const Row& row : rows) {
        expectRow(row);
    }
    // The offers carry the change and the retry.
    run(rows[1]);
    // After the loop the fixture holds the run of the last row, so the row of interest was run
    // again just above. It is picked by its place in the table: moving rows means changing these
    // indexes.
    EXPECT_TRUE(gui->hasButton(ButtonType::ChangeTransportPin));
    EXPECT_TRUE(gui->hasButton(ButtonType::Retry));
    EXPECT_EQ(mode->getPinKind(), 0);
    run(rows[3]);
    // getPinKind() counts from 0, while InitialPasswordException took 2 for the signature PIN, so
    // the expected kind is 1.
    EXPECT_EQ(mode->getPinKind(), 1);
    // The trace gives the message by its key. The logger belongs to the latest run, so a line from
    // an earlier row cannot satisfy this check.
    EXPECT_NE(logger->getTraceText().find("Displayed error message: (ErrorCardTransportPin): "),
              std::string::npos);
}

// Builds the run by hand because run() sets no Mode and insists on a press of Next. In silent mode
// there is nobody to press a button: the run has to reach its post from startPlugin() alone.
TEST_F(FailureMapping, AnInitialPinInSilentInfoEnds102)
{
    // Only the thrower and the flags of this row are used; the outcome is checked against the body
    // of the post below.
    Row row{"initial PIN, silent",
            raise<SecurityApi::InitialPasswordException>(1, "i", 1, "t"),
            -1,
            false,
            "102",
            "Card PIN is initial PIN."};
    row.flags = "HidePluginInInfoMode";
    params = nullptr;
    // Silent info mode needs the mode "info".
    script = std::make_shared<ZsTest::CardScript>();
    params = SecurityApi::makeHeapObject<InputParameters>();
    params->set("Type", "application/x-quenor-sealkit-hbci-chipcard");
    params->set("Mode", "info");
    params->set("ReturnURL", "https://bank.example/return");
    params->set("ModeFlags", row.flags);
    http = std::make_unique<ZsTest::RecordingHttpServices>();
    gui = ZsTest::RecordingGui::create(params);
    logger = SecurityApi::makeHeapObject<Logger>();
    mode = SecurityApi::makeHeapObject<ThrowingMode>(
        SecurityApi::makeHeapObject<ZsTest::ScriptedCardFactory>(script), params, logger);
    mode->thrower = row.thrower;
    mode->startPlugin(http->startData(gui, BrowserType::NativeMessaging, ""));
    ASSERT_FALSE(http->posts().empty());
    const std::string body = http->posts().back().data;
    // The body is searched as posted, not split into fields, so the text is looked for in its
    // encoded form, with %20 for each space.
    EXPECT_NE(body.find("ReturnCode=102"), std::string::npos);
    EXPECT_NE(body.find("Card%20PIN%20is%20initial%20PIN."), std::string::npos) << body;
}

// Makes the card fail a second time while the mapping is still dealing with the first failure.
// That second exception must not escape: the page falls back to one that needs nothing from the
// card.
TEST_F(FailureMapping, TheGuardsFallBackToTheirFixedMessages)
{
    // With this set, the box throws CardCommandException from the retry counter and from the
    // minimum PIN length, the two queries that these cases depend on.
    const auto failing = [](ZsTest::CardScript& c) { c.queriesFail = true; };
    // The retry counter cannot be read: the wrong PIN alone.
    expectRow({"retry counter fails", raise<WrongPinException>("w", 1, "t", 1),
               MsgId::ErrorCardWrongPIN, false, "", "Card-PIN", failing});
    // The lost retry counter is still noted in the trace. This must be read here, since the next
    // expectRow() replaces the logger.
    EXPECT_NE(logger->getTraceText().find("while handling WrongPinException"), std::string::npos);
    // The PIN rules cannot be read: unclassified, with the trace copy.
    expectRow({"PIN rules fail", raise<MalformedPinException>("m", 0, 1, "t"),
               MsgId::ErrorUnclassifiedException, true, "", "", failing});
}

// Repeats the "init media" row of the big table with the chipTAN flag on, which must change the
// page from ErrorCardErrorAccessingMedium to the chipTAN wording. The set-up is by hand because
// run() makes and starts the mode in one go and leaves no room to set the flag.
TEST_F(FailureMapping, ChipTanWordsTheMediumError)
{
    Row row{"init media, chipTAN", [] { throw NamedException("InitMediaException"); },
            MsgId::ErrorChipTanErrorAccessingMedium, true};
    script = std::make_shared<ZsTest::CardScript>();
    params = SecurityApi::makeHeapObject<InputParameters>();
    params->set("Type", "application/x-quenor-sealkit-hbci-chipcard");
    params->set("ReturnURL", "https://bank.example/return");
    http = std::make_unique<ZsTest::RecordingHttpServices>();
    gui = ZsTest::RecordingGui::create(params);
    logger = SecurityApi::makeHeapObject<Logger>();
    mode = SecurityApi::makeHeapObject<ThrowingMode>(
        SecurityApi::makeHeapObject<ZsTest::ScriptedCardFactory>(script), params, logger);
    // Must stay ahead of startPlugin(), like the thrower.
    mode->setChipTan();
    mode->thrower = row.thrower;
    mode->startPlugin(http->startData(gui, BrowserType::NativeMessaging, ""));
    ASSERT_TRUE(gui->press(ButtonType::Next));
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::ErrorChipTanErrorAccessingMedium);
}

} // namespace
