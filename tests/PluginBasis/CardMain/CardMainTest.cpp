// The chip-card main inside the process, with the recording dialog and a
// scripted card: the card flow, the PIN dialogs, the failure mapping and
// the info and change-PIN modes. The runs through the shipped host on
// simulated cards behind pcscd are in tests/cardmain.
#include "ScriptedCard.h"

#include "CardModes/ChangePinCardMain.h"
#include "CardModes/InfoCardMain.h"
#include "CardModes/SignCardMain.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/CardCommandOrCardPinException.h"
#include "Common/Exceptions/CardCommandOrSigPinException.h"
#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/DllLoaderException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/InitialPasswordException.h"
#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/TimeoutOrCardPinException.h"
#include "Common/Exceptions/TimeoutOrSigPinException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Core/MalformedPinException.h"
#include "Core/NoActiveReadersFoundException.h"
#include "Core/PinChangeNotSupportedException.h"
#include "Core/PinRegexMismatchException.h"
#include "Core/TerminatePluginException.h"
#include "Core/Tools.h"
#include "Core/WrongMediumException.h"
#include "Dialog/MessageCatalogue.h"
#include "support/RecordingGui.h"
#include "support/RecordingHttpServices.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using ZsTest::CardScript;

namespace {

// An exception of the family under any class name, for the rows that read
// nothing but the name.
class NamedException : public SecurityApi::BaseException {
public:
    explicit NamedException(std::string_view name, std::string message = "named failure")
        : BaseException(std::move(message), 1, "test")
    {
        setName(name);
    }
};

// For the page parameters that carry their text or bytes in Base64, such as labels, descriptions,
// hash values and key moduli.
std::string b64(const std::string& text)
{
    return Tools::base64Encode(text);
}

// Runs a card mode in process. A test fills script and extra, calls start, then presses buttons on
// the recording dialog until a result is posted. Start may be called again in the same test: it
// replaces the parameters, the dialog, the services, the factory and the main, while script, extra
// and logger carry over from the run before.
class CardRun : public ::testing::Test {
protected:
    // Mode is the class under test, while mode is the text of the page's Mode parameter; signing
    // passes an empty one. The call comes back once the main waits on a page or has posted its
    // result, so tests look at the first page or the post right after it.
    template <class Mode> void start(const std::string& mode, const std::string& flags = "")
    {
        params = SecurityApi::makeHeapObject<InputParameters>();
        params->set("Type", "application/x-quenor-sealkit-hbci-chipcard");
        params->set("Mode", mode);
        params->set("ReturnURL", "https://bank.example/return");
        params->set("ReturnTarget", "result");
        params->set("ModeFlags", flags);
        // The test's own parameters go in after the fixed ones. The map outlives the run, so a
        // loop over cases has to assign it anew or the last row's entries leak into the next.
        for (const auto& [name, value] : extra) {
            params->set(name, value);
        }
        http = std::make_unique<ZsTest::RecordingHttpServices>();
        gui = ZsTest::RecordingGui::create(params);
        gui->setSize(640, 480);
        // The factory gets the script the member points to at this moment. A test that wants a
        // fresh script puts it in place before start; changes made later to the same script object
        // still reach the running card.
        factory = SecurityApi::makeHeapObject<ZsTest::ScriptedCardFactory>(script);
        auto made = SecurityApi::makeHeapObject<Mode>(factory, params, logger);
        main = made;
        main->startPlugin(http->startData(gui, BrowserType::NativeMessaging, ""));
    }

    // Adds a failure with the last page and the whole trace when nothing was posted, since a run
    // that stops on an error page says there why. It returns a bool because a fatal gtest
    // assertion needs a void function; callers wrap it in ASSERT_TRUE to stop.
    bool posted() const
    {
        if (http->posts().empty()) {
            ADD_FAILURE() << "last page " << gui->lastPage().messageId() << " "
                          << gui->lastPage().messageText() << "\n"
                          << logger->getTraceText();
        }
        return !http->posts().empty();
    }
    // Reads the form of the last post. Without a post the map is empty, and a name that occurs
    // twice keeps its last value. The map is a copy, so callers may index it freely.
    std::map<std::string, std::string> result() const
    {
        std::map<std::string, std::string> fields;
        if (http->posts().empty()) {
            return fields;
        }
        for (auto& [name, value] : ZsTest::formFields(http->posts().back().data)) {
            fields[name] = value;
        }
        return fields;
    }
    int32_t lastId() const { return gui->lastPage().messageId(); }
    std::string trace() const { return logger->getTraceText(); }
    bool offersDetails() const { return gui->hasButton(ButtonType::Details); }

    // Stands first so that it is built before the members below and destroyed after them: members
    // are built in the order of declaration and destroyed in reverse.
    ZsTest::SettingsSandbox settings;
    // Shared by the test and the scripted card. The test sets the card's state and hooks here, and
    // reads back the calls, the PIN and the counters.
    std::shared_ptr<CardScript> script = std::make_shared<CardScript>();
    std::map<std::string, std::string> extra;
    HeapObjectPtr<InputParameters> params;
    // One logger for the whole test. The trace therefore grows over several starts, and a check
    // that a text is absent covers the earlier runs too.
    HeapObjectPtr<Logger> logger = SecurityApi::makeHeapObject<Logger>();
    std::unique_ptr<ZsTest::RecordingHttpServices> http;
    HeapObjectPtr<ZsTest::RecordingGui> gui;
    HeapObjectPtr<ZsTest::ScriptedCardFactory> factory;
    // Declared last, so it is destroyed first, while the dialog, the factory and the services it
    // was started with are still there. Held as the base class; what only one mode offers needs a
    // cast.
    HeapObjectPtr<CardMain> main;
};

// --- the card flow and info ---

TEST_F(CardRun, InfoShowsTheInsertPageThenPostsTheCardData)
{
    start<InfoCardMain>("info");
    EXPECT_EQ(lastId(), MsgId::CardIdentifyMedium);
    EXPECT_EQ(gui->lastPage().statusId(), MsgId::CardPleaseInsertMedium);
    // No box exists while the insert page is up. The search for a reader begins only when the user
    // presses Next.
    EXPECT_EQ(script->boxesMade, 0);
    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_TRUE(posted());
    auto fields = result();
    EXPECT_EQ(fields["ReturnCode"], "0");
    EXPECT_FALSE(fields["CID"].empty());
    EXPECT_EQ(fields["CardReaderClass"], "1");
    EXPECT_EQ(fields["IsInitialCardPIN"], "false");
    EXPECT_EQ(fields["IsInitialSignaturePIN"], "false");
    // Asks count and not the index operator: indexing a missing field would add it as an empty
    // string, and absent could not be told from empty.
    EXPECT_EQ(fields.count("SecoderCharsPerDisplayLine"), 0u);
    // Info never uses the notepad; the box search is class 0, level 2.
    EXPECT_EQ(factory->lastArguments.notepadDisabled, 1);
    EXPECT_EQ(factory->lastArguments.pinEntryLevel, 2);
    EXPECT_EQ(factory->lastArguments.minimalCardReaderClass, 0);
    EXPECT_NE(trace().find("NotepadUsage: NO"), std::string::npos);
    // The card was released at the finish.
    EXPECT_EQ(script->calls.back(), "releaseCardReader");
}

// The page's bank signing key goes to a SECCOS card, to be proved against
// its hash value there, under the name the page gives it, or under the
// bank code when the page gives none.
TEST_F(CardRun, TheBankSignKeyHandedToTheCardIsNamedByThePageOrAfterTheBankCode)
{
    // The scripted card holds key number 3 in version 1, the same pair the page names below. With
    // another pair the card would not be the one that proves this key.
    script->bankSignKey = std::pair<int32_t, int32_t>{3, 1};
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {{"", "12030000"}, {"Hausbank", "Hausbank"}};
    // The first row gives an empty name, so the bank code 12030000 stands in for it; the second
    // row's Hausbank is taken as it is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // The script lives on through both rows, so the first row's name has to go before the
        // second run.
        script->bankSignKeyNames.clear();
        extra = {{"CountryCode", "280"},
                 {"BankCode", "12030000"},
                 {"UserID", "USER1"},
                 {"BankSignature", b64("bank signature")},
                 {"TransactionDescription", b64("Transfer")},
                 {"SigHashValue", b64(std::string(20, 'h'))},
                 {"BankSignKeyModulus", b64(std::string(128, '\xC5'))},
                 {"BankSignKeyExponent", "AQAB"},
                 {"BankSignKeyNumber", "3"},
                 {"BankSignKeyVersion", "1"},
                 {"BankSignKeyName", c.given}};
        start<SignCardMain>("");
        // The first Sign leads from the opening page to the PIN entry, the second one hands in the
        // typed PIN and signs.
        ASSERT_TRUE(gui->press(ButtonType::Sign)) << gui->lastPage().messageText();
        gui->typeText(script->pin);
        ASSERT_TRUE(gui->press(ButtonType::Sign)) << gui->lastPage().messageText();
        // Compares the whole list, so a key handed over twice fails as well as one under a wrong
        // name.
        EXPECT_EQ(script->bankSignKeyNames, std::vector<std::string>{c.expected}) << trace();
    }
}

// The page's key number and version are read by their leading digits, as
// the bank-key update reads them: a blank, a sign or a 16-bit cut never
// names the card's key 3, version 1.
TEST_F(CardRun, TheBankSignKeyOnTheCardIsMatchedByItsLeadingDigits)
{
    script->bankSignKey = std::pair<int32_t, int32_t>{3, 1};
    // The bank key fields are left out here. The run then brings no key of its own, and the names
    // recorded below come from the direct calls.
    extra = {{"CountryCode", "280"},
             {"BankCode", "12030000"},
             {"UserID", "USER1"},
             {"BankSignature", b64("bank signature")},
             {"TransactionDescription", b64("Transfer")},
             {"SigHashValue", b64(std::string(20, 'h'))}};
    start<SignCardMain>("");
    // Takes the run as far as the PIN page, so that the main already works with the card when the
    // check is called directly.
    ASSERT_TRUE(gui->press(ButtonType::Sign)) << gui->lastPage().messageText();
    // "3x" and "1y" read as 3 and 1 and match. " 3" and "+3" do not begin with a digit, so no key
    // is found. 65539 is 65536 + 3 and 65537 is 65536 + 1: cut to 16 bits they would become 3 and
    // 1, so they are refused as parameters instead.
    const struct {
        const char* number;
        const char* version;
        const char* exception; // class name, or empty: the key goes to the card
        const char* message;
    } cases[] = {
        {"3", "1", "", ""},
        {"3x", "1y", "", ""},
        {" 3", "1", "BankKeysNotFoundException", "Bank signing key missing"},
        {"+3", "1", "BankKeysNotFoundException", "Bank signing key missing"},
        {"3", "+1", "BankKeysNotFoundException", "Bank signing key missing"},
        {"65539", "1", "InvalidInputParameterFormatException",
         "Invalid plugin parameter: BankSignKeyNumber=65539"},
        {"3", "65537", "InvalidInputParameterFormatException",
         "Invalid plugin parameter: BankSignKeyVersion=65537"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.number) + "/" + c.version);
        script->bankSignKeyNames.clear();
        // Stays empty when nothing is thrown, which is what the accepted rows expect. One
        // comparison after the call thus catches both a missing and an unwanted exception.
        std::string exception;
        try {
            main->verifyBankSignKeyOnCard(b64(std::string(128, '\xC5')), "AQAB", c.number,
                                          c.version);
        } catch (const SecurityApi::BaseException& e) {
            exception = e.getName();
            EXPECT_EQ(e.getMessage(), c.message);
        }
        EXPECT_EQ(exception, c.exception);
        // An accepted key reaches the card once. A refused one must not reach it at all, so the
        // refusal has to come before the card is asked.
        EXPECT_EQ(script->bankSignKeyNames.size(), *c.exception == '\0' ? 1u : 0u);
    }
}

TEST_F(CardRun, BoxArgumentsFollowTheCardParameters)
{
    // The search's lowest reader class is one below the page's digit: "2" gives 1, "3" gives 2,
    // and "S" follows with 3. The terminal code flags travel as one number. The two flags of the
    // second row together give 5, which is 4 + 1 and leaves out the 2 of the first row.
    struct Case {
        std::string readerClass;
        std::string flags;
        int32_t expectedClass = 0;
        int32_t expectedCodes = 0;
    };
    const std::vector<Case> cases = {
        {"2", "TryNonStandardTerminalCode", 1, 2},
        {"3", "TryNonStandardTerminalCodeFirst,DoNotTryStandardTerminalCode", 2, 5},
        {"S", "SetNonStandardTerminalCodeForInitialCard", 3, 8},
    };
    for (const Case& c : cases) {
        extra = {{"MinimalCardReaderClass", c.readerClass}, {"CardTypes", "SECCOS6"}};
        start<InfoCardMain>("info", c.flags);
        // The arguments are recorded when the box is asked for, and that happens only after the
        // insert page.
        ASSERT_TRUE(gui->press(ButtonType::Next));
        EXPECT_EQ(factory->lastArguments.minimalCardReaderClass, c.expectedClass) << c.readerClass;
        EXPECT_EQ(factory->lastArguments.terminalCodeFlags, c.expectedCodes) << c.flags;
        EXPECT_EQ(factory->lastArguments.cardTypes, "SECCOS6");
    }
}

TEST_F(CardRun, SilentInfoEndsWithTheCardFlowsCodes)
{
    struct Case {
        // Runs inside the reader search and throws what a real search would. A missing card and a
        // missing reader share code 103 and differ in the message alone; a failed card command
        // gives 102.
        std::function<void()> search;
        std::string code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[] { throw SecurityApi::InitMediaException("no card", 1, "test"); }, "103",
         "No card found."},
        {[] { throw NoActiveReadersFoundException("no reader", 1, "test", 0); }, "103",
         "No cardreader found."},
        {[] { throw SecurityApi::CardCommandException("card", {}, 1, "test"); }, "102",
         "Aborted due to error in info mode."},
    };
    for (const Case& c : cases) {
        // A new script for each row, set before start because the factory is built from it there.
        script = std::make_shared<CardScript>();
        script->onSearch = c.search;
        start<InfoCardMain>("info", "HidePluginInInfoMode");
        // No button is pressed: with the plugin hidden there is no one to press it, so the run has
        // to reach its post within start.
        ASSERT_TRUE(posted());
        EXPECT_EQ(result()["ReturnCode"], c.code);
        EXPECT_EQ(result()["ReturnMessage"], c.message);
    }
    // The error page that was held back leaves its message id in the trace. The logger is shared
    // by the three runs, so one look after the loop is enough.
    EXPECT_NE(trace().find("Suppressed error message: (ErrorCardGeneralCardError)"),
              std::string::npos);
}

TEST_F(CardRun, AMissingCardOnAnImmediateStartOffersTheInsertPageAgain)
{
    // With the insert step skipped the search already runs inside start, so the hook must be set
    // before it.
    script->onSearch = [] { throw SecurityApi::InitMediaException("no card", 1, "test"); };
    start<InfoCardMain>("info", "SkipInsertCardStep");
    EXPECT_EQ(gui->lastPage().statusId(), MsgId::CardPleaseInsertMedium);
    // From here on the search finds the card, as if the user had put it in. The running main sees
    // the change because the factory works on the same script.
    script->onSearch = nullptr;
    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_TRUE(posted());
    EXPECT_EQ(result()["ReturnCode"], "0");
}

// --- change PIN ---

class CardChangePinRun : public CardRun {
protected:
    // Types into the current page's input field and leaves it by the button given. A failed
    // assertion returns from this helper only, so the test goes on and its next check of the page
    // has to notice.
    void type(const std::string& text, ButtonType button)
    {
        gui->typeText(text);
        ASSERT_TRUE(gui->press(button));
    }
    // The card-PIN change on its old-PIN page, the box's GUI events known.
    void startOnTheOldPinPage()
    {
        // The assertions below leave only this helper when they fail. Callers wrap it in
        // ASSERT_NO_FATAL_FAILURE, or they would go on without a valid callback.
        start<ChangePinCardMain>("changepin", "ChangeCardPin");
        ASSERT_TRUE(gui->press(ButtonType::Next));
        ASSERT_EQ(lastId(), MsgId::PleaseEnterOldPinStep);
        // The callback is known only once the box has been made, hence after Next. guiEvents()
        // dereferences it without a check and relies on this line.
        ASSERT_NE(script->guiEvents, nullptr);
    }
    AbstractStatusCallback& guiEvents() const
    {
        // The script keeps the callback as a pointer to const. The cast lets a test raise events
        // itself, in place of the box.
        return const_cast<AbstractStatusCallback&>(*script->guiEvents);
    }
};

TEST_F(CardChangePinRun, AMismatchAsksAgainAndTheNewPinReplacesTheOld)
{
    start<ChangePinCardMain>("changepin");
    EXPECT_EQ(lastId(), MsgId::CardChangePin);
    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_EQ(lastId(), MsgId::PleaseEnterOldPinStep);
    EXPECT_EQ(gui->lastPage().inputField->name, "OldPin");
    type("123456", ButtonType::Next);
    ASSERT_EQ(lastId(), MsgId::PleaseEnterNewPinStep);
    type("111111", ButtonType::Next);
    ASSERT_EQ(lastId(), MsgId::PleaseEnterNewPinAgainStep);
    // The PINs typed so far must be kept until the repeat page is answered, as the card gets the
    // old and the new one together.
    EXPECT_TRUE(main->holdsEnteredPin());
    type("222222", ButtonType::Change);
    EXPECT_EQ(lastId(), MsgId::ErrorNewPinsAreNotEqual);
    // The mismatch drops the PINs already. That is why Retry leads back to the old PIN and not
    // just to the new one.
    EXPECT_FALSE(main->holdsEnteredPin());
    ASSERT_TRUE(gui->press(ButtonType::Retry));
    ASSERT_EQ(lastId(), MsgId::PleaseEnterOldPinStep);
    type("123456", ButtonType::Next);
    type("111111", ButtonType::Next);
    type("111111", ButtonType::Change);
    // The PINs are gone by the time the success page shows, before the user leaves it.
    EXPECT_FALSE(main->holdsEnteredPin());
    ASSERT_EQ(lastId(), MsgId::PinChangeSuccessfull);
    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_TRUE(posted());
    EXPECT_EQ(result()["ReturnCode"], "0");
    EXPECT_EQ(result()["CardReaderClass"], "1");
    EXPECT_EQ(script->pin, "111111");
    // No PIN reaches the trace.
    EXPECT_EQ(trace().find("111111"), std::string::npos);
    EXPECT_EQ(trace().find("123456"), std::string::npos);
}

TEST_F(CardChangePinRun, AWrongOldPinShowsTheTriesLeftAndRetriesTheRun)
{
    start<ChangePinCardMain>("changepin");
    ASSERT_TRUE(gui->press(ButtonType::Next));
    // The old PIN is not checked on its own page. The card sees it only with the change, so the
    // wrong 999999 passes here and fails after the third page.
    type("999999", ButtonType::Next);
    type("111111", ButtonType::Next);
    type("111111", ButtonType::Change);
    // A refusal by the card has to clear the entered PINs just as a mismatch does.
    EXPECT_FALSE(main->holdsEnteredPin());
    EXPECT_EQ(gui->lastPage().messageText(),
              "The Card PIN you have entered is incorrect. You have 2 further attempts before the "
              "signature card will be blocked.");
    EXPECT_FALSE(offersDetails());
    ASSERT_TRUE(gui->press(ButtonType::Retry));
    // The card flow starts again: the card is started anew and the old PIN
    // asked first.
    EXPECT_EQ(lastId(), MsgId::PleaseEnterOldPinStep);
}

TEST_F(CardChangePinRun, TheKeypadReaderTakesThePinsAndTheStatusFollowsItsPrompts)
{
    script->pinPad = true;
    std::vector<int32_t> statuses;
    // The hook is called for each scripted operation by name. Only during the PIN change does the
    // reader prompt the user, so the other operations pass through.
    script->onOperation = [&](const std::string& operation) {
        if (operation != "changePin") {
            return;
        }
        // The events in the order a keypad raises them: 12 asks for the old PIN, 13 for the new
        // one, 14 for its repetition, and 15 ends the prompts. After 15 no message is left, which
        // is noted as -1.
        for (int32_t event = 12; event <= 15; ++event) {
            const_cast<AbstractStatusCallback*>(script->guiEvents)->invoke(event);
            statuses.push_back(main->getLastMessage() ? main->getLastMessage()->getId() : -1);
        }
    };
    start<ChangePinCardMain>("changepin", "ChangeCardPin");
    // One press goes from the insert page to the success page, with no PIN page in the dialog
    // between them.
    ASSERT_TRUE(gui->press(ButtonType::Next));
    EXPECT_EQ(statuses,
              (std::vector<int32_t>{MsgId::CardPleaseEnterOldPinOnClass2CardReader,
                                    MsgId::CardPleaseEnterNewPinOnClass2CardReader,
                                    MsgId::CardPleaseEnterNewPinAgainOnClass2CardReader, -1}));
    EXPECT_EQ(lastId(), MsgId::PinChangeSuccessfull);
}

// Key generation and the confirmations on a Secoder or chipTAN device
// show their status whether or not the box still holds a reader; the
// reader's own prompts are asked of the reader only.
TEST_F(CardChangePinRun, KeyGenerationAndConfirmationEventsActWithoutAReader)
{
    ASSERT_NO_FATAL_FAILURE(startOnTheOldPinPage());
    AbstractStatusCallback& events = guiEvents();
    // The end events have to bring this status back, so it is noted before the first event.
    const int32_t before = gui->lastPage().statusId();
    script->readerGone = true;
    // Key generation: an animated status.
    const size_t animations = gui->statusAnimations().size();
    // Event 4 begins key generation and 5 ends it. Exactly one animation may be added, and
    // afterwards the page shows its earlier status again.
    events.invoke(4);
    ASSERT_EQ(gui->statusAnimations().size(), animations + 1);
    EXPECT_EQ(gui->statusAnimations().back().getText(),
              main->resolveMsg(Msg::forId(MsgId::GeneratingKeys)).getText());
    events.invoke(5);
    EXPECT_EQ(gui->lastPage().statusId(), before);
    // The confirmations: the page's status.
    for (const auto& [begins, shown] : {std::pair{6, MsgId::CardConfirmMessageOnSecoder},
                                        std::pair{8, MsgId::ChipTanConfirmMessageOnDevice}}) {
        // An odd event closes the even one before it: 6 and 7 for the Secoder, 8 and 9 for the
        // chipTAN device. Each pair starts from and returns to the same status, so the rows do not
        // depend on each other.
        SCOPED_TRACE(begins);
        events.invoke(begins);
        EXPECT_EQ(gui->lastPage().statusId(), shown);
        events.invoke(begins + 1);
        EXPECT_EQ(gui->lastPage().statusId(), before);
    }
}

// The reader's own prompts need a reader that takes PINs: a box that holds
// no reader any more has none, and the events change nothing.
TEST_F(CardChangePinRun, ReaderPromptEventsDoNothingWithoutAReader)
{
    ASSERT_NO_FATAL_FAILURE(startOnTheOldPinPage());
    AbstractStatusCallback& events = guiEvents();
    const int32_t status = gui->lastPage().statusId();
    // The number of pages is watched besides the status, since a page shown again with the same
    // status would otherwise pass unnoticed.
    const size_t pages = gui->pages().size();
    script->readerGone = true;
    // Leaves out 4 to 9, the key generation and confirmation events, which do act without a
    // reader.
    for (const int32_t event : {0, 1, 2, 3, 10, 11, 12, 13, 14, 15}) {
        SCOPED_TRACE(event);
        EXPECT_NO_THROW(events.invoke(event));
        EXPECT_EQ(gui->lastPage().statusId(), status);
        EXPECT_EQ(gui->pages().size(), pages);
    }
}

TEST_F(CardChangePinRun, BothPinFlagsEnd904BeforeAnyCardPage)
{
    // The two flags contradict each other, and that is settled within start: the result is posted
    // with no button pressed and no box made.
    start<ChangePinCardMain>("changepin", "ChangeCardPin,ChangeSignaturePin");
    ASSERT_TRUE(posted());
    EXPECT_EQ(result()["ReturnCode"], "904");
    EXPECT_EQ(result()["ReturnMessage"],
              "mode flags ChangeSignaturePin and ChangeCardPin not allowed simultaneously");
    EXPECT_EQ(script->boxesMade, 0);
}

TEST_F(CardChangePinRun, LabelsFollowTheFlagsAndParameters)
{
    // Without a flag the label is a plain "PIN", with ChangeCardPin it is "Card PIN", and a label
    // given by the page, decoded from Base64, takes the place of the built-in one.
    struct Case {
        std::string flags;
        std::map<std::string, std::string> extra;
        std::string label;
    };
    const std::vector<Case> cases = {
        {"", {}, "PIN"},
        {"ChangeCardPin", {}, "Card PIN"},
        {"ChangeSignaturePin", {{"SignaturePinLabel", b64("Sig-PIN")}}, "Sig-PIN"},
    };
    for (const Case& c : cases) {
        extra = c.extra;
        // Set after the row's map has replaced the old one, which would drop it. The built-in
        // labels depend on the language, so it is fixed here.
        extra["Language"] = "en";
        start<ChangePinCardMain>("changepin", c.flags);
        // The label is settled by the parameters alone, so it can be read right after start,
        // before any card is there.
        EXPECT_EQ(main.cast<ChangePinCardMain>()->getPinLabel(), c.label) << c.flags;
    }
}

TEST_F(CardChangePinRun, ASignaturePinTheCardCannotChangeShowsItsLabel)
{
    script->digitalPinChangeSupported = false;
    extra = {{"SignaturePinLabel", b64("Sig-PIN")}};
    start<ChangePinCardMain>("changepin", "ChangeSignaturePin");
    // The refusal comes straight after the insert page, so the user is not asked for PINs the card
    // could not take.
    ASSERT_TRUE(gui->press(ButtonType::Next));
    EXPECT_EQ(lastId(), MsgId::ErrorCardPinChangeNotSupported);
    EXPECT_NE(gui->lastPage().messageText().find("Sig-PIN"), std::string::npos);
}

TEST_F(CardChangePinRun, AnInitialBdbPinGoesThroughTheTransportDialogFirst)
{
    // A BDB card, not SECCOS, whose PIN is still the initial one and which has no transport PIN.
    // There is no old PIN to ask for, and the dialog opens with the first PIN itself.
    script->pinInitial = true;
    script->bdb = true;
    script->seccos = false;
    script->transportPin = false;
    start<ChangePinCardMain>("changepin");
    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_EQ(lastId(), MsgId::CardPleaseEnterInitialPin);
    type("135790", ButtonType::Next);
    ASSERT_EQ(lastId(), MsgId::PleaseEnterNewPinAgain);
    type("135790", ButtonType::Change);
    ASSERT_EQ(lastId(), MsgId::CardPinInitializedSuccessfully);
    ASSERT_TRUE(gui->press(ButtonType::Next));
    // The PIN just set already is the user's own, so the run goes on to its end and does not ask
    // for a second change. The Ok button marks this last page.
    ASSERT_EQ(lastId(), MsgId::PinChangeSuccessfull);
    EXPECT_TRUE(gui->hasButton(ButtonType::Ok));
    ASSERT_TRUE(gui->press(ButtonType::Ok));
    ASSERT_TRUE(posted());
    EXPECT_EQ(result()["ReturnCode"], "0");
    EXPECT_EQ(script->pin, "135790");
}

// The card takes its first PIN only from the host; the keypad then changes
// it once more, so that the PIN the user keeps never passed the computer.
TEST_F(CardChangePinRun, AnInitialBdbPinOnAKeypadIsSetAtTheHostThenChangedOnTheKeypad)
{
    script->pinPad = true;
    script->pinInitial = true;
    script->bdb = true;
    script->seccos = false;
    script->transportPin = false;
    extra = {{"Language", "en"}};
    start<ChangePinCardMain>("changepin", "ChangeCardPin");
    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_EQ(lastId(), MsgId::CardPleaseEnterInitialPin);
    type("135790", ButtonType::Next);
    type("135790", ButtonType::Change);
    ASSERT_EQ(lastId(), MsgId::CardPinInitializedSuccessfully);
    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_EQ(lastId(), MsgId::CardChangePinAgainOnCardReader);
    EXPECT_EQ(gui->lastPage().messageText(),
              "Card PIN has been successfully changed. For security reasons please change your "
              "Card PIN on card reader / Secoder again.");
    // No Ok here, unlike the run without a keypad: the change on the reader is still to come, and
    // only Next leads to it.
    EXPECT_FALSE(gui->hasButton(ButtonType::Ok));
    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_EQ(lastId(), MsgId::PinChangeSuccessfull);
    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_TRUE(posted());
    EXPECT_EQ(result()["ReturnCode"], "0");
    EXPECT_EQ(result()["CardReaderClass"], "2");
    // A reference, not a copy. The iterators below stay valid because the run is over and no
    // further call is added.
    const std::vector<std::string>& calls = script->calls;
    const auto transport = std::find(calls.begin(), calls.end(), "changeTransportPin");
    ASSERT_NE(transport, calls.end());
    // Searches from the transport change onwards, which proves the order as well: a keypad change
    // made before it would not be found.
    EXPECT_NE(std::find(transport, calls.end(), "changePin"), calls.end());
}

TEST_F(CardChangePinRun, ABlockedPinWithPukGoesThroughTheUnblockDialog)
{
    // No tries left, while the card still allows a reset. The blocked state is noticed before the
    // old PIN is asked, so the dialog opens with the unblock page.
    script->pinRetries = 0;
    start<ChangePinCardMain>("changepin");
    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_EQ(lastId(), MsgId::CardPinBlockedUnblockNow);
    EXPECT_TRUE(main->isUnblockMode());
    // The PUK takes the place of the old PIN. The new PIN is then asked twice, as in a normal
    // change.
    type("12345678", ButtonType::Next);
    ASSERT_EQ(lastId(), MsgId::PleaseEnterNewPin);
    type("246802", ButtonType::Next);
    type("246802", ButtonType::Change);
    ASSERT_EQ(lastId(), MsgId::CardPinUnblockSuccessfull);
    EXPECT_EQ(script->pin, "246802");
    // The unblock has to do both: set the new PIN and give the card its three tries back.
    EXPECT_EQ(script->pinRetries, 3);
}

TEST_F(CardChangePinRun, ABlockedPinThatCannotBeResetEnds202)
{
    // A card without retry counters (SECCOS 5) tells of the blocked PIN
    // only when it is used.
    script->pinRetries = 0;
    script->resetSupported = false;
    start<ChangePinCardMain>("changepin");
    ASSERT_TRUE(gui->press(ButtonType::Next));
    type("123456", ButtonType::Next);
    type("111111", ButtonType::Next);
    // The three pages are passed although the PIN is blocked. Only this change tells of it, and as
    // no reset is possible the run ends with 202 and offers no further try.
    type("111111", ButtonType::Change);
    ASSERT_TRUE(posted());
    EXPECT_EQ(result()["ReturnCode"], "202");
    EXPECT_EQ(result()["ReturnMessage"], "Chipcard is blocked");
}

TEST_F(CardChangePinRun, TheSignaturePinsBlockedCheckAsksTheSignaturePinsReset)
{
    // A card whose signature PIN can be reset while the card PIN cannot:
    // the blocked signature PIN goes to its unblock dialog.
    script->digitalPinRetries = 0;
    script->resetSupported = false;
    // The two reset answers differ on purpose. A check that asked for the card PIN's reset would
    // get a no and miss the unblock dialog.
    script->digitalResetSupported = true;
    start<ChangePinCardMain>("changepin", "ChangeSignaturePin");
    ASSERT_TRUE(gui->press(ButtonType::Next));
    EXPECT_EQ(lastId(), MsgId::CardPinBlockedUnblockNow);
    // Kind 1 is the signature PIN here; the unblock dialog must work on that one and leave the
    // card PIN alone.
    EXPECT_EQ(main->getPinKind(), 1);
}

TEST_F(CardChangePinRun, ANewPinAgainstThePatternFailsBeforeTheRepeatPage)
{
    extra = {{"NewCardPinRegex", "[0-9]{6}"}, {"NewCardPinRegexDescription", b64("six digits")}};
    start<ChangePinCardMain>("changepin");
    ASSERT_TRUE(gui->press(ButtonType::Next));
    type("123456", ButtonType::Next);
    // Seven digits contain six, so a pattern searched for within the text would accept them. The
    // refusal shows that the whole PIN has to match.
    type("1234567", ButtonType::Next);
    EXPECT_EQ(lastId(), MsgId::ErrorPinRegexMismatch);
    EXPECT_FALSE(main->holdsEnteredPin());
    EXPECT_EQ(trace().find("1234567"), std::string::npos);
}

// --- abort ---

TEST_F(CardRun, AbortFromAnotherThreadReturnsWhileTheSearchIsHeld)
{
    // The hook fulfils this once the search is running. A promise can be set only once, so the
    // search may run just one time in this test.
    std::promise<void> searching;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    script->onSearch = [&] {
        searching.set_value();
        released.wait();
    };
    // Far above any honest run: a wait that outlasts it is a hang.
    constexpr std::chrono::seconds kWatchdog{120};
    start<InfoCardMain>("info");
    // The press does not return while the search is held, so it needs a thread of its own.
    std::thread worker([&] { gui->press(ButtonType::Next); });
    const bool searchStarted =
        searching.get_future().wait_for(kWatchdog) == std::future_status::ready;
    // Not a fatal assertion: leaving the test here would destroy a joinable thread, which ends the
    // process, and the held search would never be released.
    EXPECT_TRUE(searchStarted) << "the reader search never started";
    // The search holds the card monitor; abort must not wait for it.
    std::future<void> aborted = std::async(std::launch::async, [&] { main->abort(); });
    const bool abortReturned = aborted.wait_for(kWatchdog) == std::future_status::ready;
    EXPECT_TRUE(abortReturned) << "abort waited for the held search";
    // Let the search go in every outcome, so that both threads end.
    release.set_value();
    aborted.wait();
    worker.join();
    EXPECT_EQ(script->aborts, 1);
}

// --- the trace of the results ---

TEST_F(CardRun, TheResultTraceHidesTheAutomaticTanPinOfTheMediumId)
{
    start<InfoCardMain>("info");
    ASSERT_TRUE(gui->press(ButtonType::Next));
    // The posted CID is complete. Only its copy in the trace is masked, so the expected text can
    // be built from the result.
    const std::string cid = result()["CID"];
    // The masking below touches the places 6 to 17, so a shorter id would be written past its end.
    ASSERT_GE(cid.size(), 18u);
    std::string masked = cid;
    for (size_t i = 6; i < 18; ++i) {
        masked[i] = '*';
    }
    // The characters around the masked part must still be readable, with the length unchanged.
    EXPECT_NE(trace().find("CID = \"" + masked + "\""), std::string::npos);
    // The same twelve characters, places 6 to 17, must not stand anywhere else in the trace
    // either, for instance in a line written when the card was read.
    EXPECT_EQ(trace().find(cid.substr(6, 12)), std::string::npos);
}

} // namespace
