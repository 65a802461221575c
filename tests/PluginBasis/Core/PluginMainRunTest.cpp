/*
 * Drives whole plug-in runs through a test mode whose dialog and HTTP services only record what
 * reaches them. The fixture holds the parameters, logger and mode table that these runs share:
 * create() builds the dialog and the mode from them, start() sets the mode going, and run() does
 * both. A test then presses recorded buttons or calls the mode directly, and reads the posted form
 * fields, the last page or the trace. Parameters that choose the mode must be set before create(),
 * because the mode is picked there. Reading posted fields expects exactly one post, so tests that
 * loop over cases replace the HTTP recorder each time.
 */
#include "Core/PluginMain.h"

#include "Core/PluginExceptions.h"
#include "Core/PluginMainFactory.h"
#include "Core/PluginVersion.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "support/CertificateMaker.h"
#include "support/RecordingGui.h"
#include "support/RecordingHttpServices.h"
#include "support/SettingsSandbox.h"
#include "support/TestMode.h"

#include <gtest/gtest.h>

#include <openssl/obj_mac.h>

#include <string>
#include <utility>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using ZsTest::TestMode;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

const std::string kReturnUrl = "https://bank.example/return";

class PluginRun : public ::testing::Test {
protected:
    // These defaults are enough for a run to pass its checks and reach the mode's start; a test
    // adds or overwrites single values through set().
    PluginRun()
    {
        set("Type", "application/x-quenor-sealkit-ebics-chipcard");
        set("ReturnURL", kReturnUrl);
        set("ReturnTarget", "result");
    }

    void set(const std::string& name, const std::string& value) { params->set(name, value); }

    // The mode object and its dialog (reporting a size of 400 x 300).
    TestMode& create()
    {
        // Dialog and mode get the same params object. A test that assigns a new one must create
        // both again, or they keep working on the old set.
        gui = ZsTest::RecordingGui::create(params);
        // Well above the minimum of 275 x 60, so the size check passes unless a test changes the
        // size between create() and start().
        gui->setSize(400, 300);
        // The result is null when the parameters lead to a mode other than TestMode. Throwing then
        // ends the test here instead of dereferencing null further down.
        main = createPluginMain(params, logger, table).cast<TestMode>();
        if (!main) {
            throw std::logic_error("no test mode for these parameters");
        }
        return *main;
    }

    // Needs main and gui, so create() or an assignment to both has to come first. The default
    // browser type is also what makes the posted PluginType read "NativeMessagingHost".
    void start(int32_t browserType = BrowserType::NativeMessaging, std::string userAgent = "")
    {
        main->startPlugin(http.startData(gui, browserType, std::move(userAgent)));
    }

    // Suits tests that change nothing between creation and start. Those that install onStart or
    // resize the dialog call create() and start() separately.
    TestMode& run()
    {
        create();
        start();
        return *main;
    }

    // The fields of the one result body posted, in order.
    Fields postedFields() const
    {
        // An EXPECT is used since an ASSERT cannot leave a function that returns a value. The next
        // line therefore has to cope with an empty list itself; with two posts the check fails,
        // but the last body is still read.
        EXPECT_EQ(http.posts().size(), 1u);
        return http.posts().empty() ? Fields() : ZsTest::formFields(http.posts().back().data);
    }

    // The marker "<absent>" keeps a field that was not posted apart from one posted with an empty
    // value. If a name occurs twice, the first one counts.
    std::string field(const std::string& name) const
    {
        for (const auto& [key, value] : postedFields()) {
            if (key == name) {
                return value;
            }
        }
        return "<absent>";
    }

    // Keeps the posted order and any duplicates, so comparing the whole list also catches fields
    // that are moved, repeated or unexpected.
    std::vector<std::string> fieldNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : postedFields()) {
            names.push_back(entry.first);
        }
        return names;
    }

    std::string trace() const { return logger->getTraceText(); }
    bool traced(const std::string& text) const { return trace().find(text) != std::string::npos; }

    // Declared first, so it is constructed before the other members and destroyed after them; the
    // sandbox is in place for as long as they exist.
    ZsTest::SettingsSandbox settings;
    HeapObjectPtr<InputParameters> params = SecurityApi::makeHeapObject<InputParameters>();
    HeapObjectPtr<Logger> logger = SecurityApi::makeHeapObject<Logger>();
    ZsTest::RecordingHttpServices http;
    HeapObjectPtr<ZsTest::RecordingGui> gui;
    HeapObjectPtr<TestMode> main;
    // A test may change rows before create(). GoogleTest builds a new fixture for each test, so
    // such a change does not reach the others.
    std::array<ModeRow, 38> table = ZsTest::modeTableForRunSuites();
};

// Follows a run from start to the posted result: nothing is sent until Next is pressed, and that
// press finishes the mode and posts once.
TEST_F(PluginRun, SuccessPostsTheOrderedResultBody)
{
    set("AdditionalPostData", "session=42");
    TestMode& mode = create();
    // Runs when the mode finishes, which is after the press on Next. The results are set as
    // UserID, SignatureValue, HashValue but are expected in the reverse order below, so the order
    // of assignment does not decide the order in the body.
    mode.onFinish = [](TestMode& m) {
        auto& out = *m.getOutputParameters();
        out[OutputField::UserID] = "anna";
        out[OutputField::SignatureValue] = "c2ln/w==";
        out[OutputField::HashValue] = "aGFzaA==";
    };
    start();

    EXPECT_EQ(mode.prepareCount, 1);
    EXPECT_EQ(mode.startCount, 1);
    // The mode's work begins after the start step and two hand-overs.
    EXPECT_EQ(gui->invokedActions(), 3);
    EXPECT_EQ(gui->buttonWidthTexts(), std::vector<std::string>{"Details"});
    EXPECT_TRUE(gui->hasExceptionHandler());
    EXPECT_EQ(gui->logger().get(), logger.get());
    // The mode's page names only its own button; Cancel is the one added automatically, as the
    // test of the middle button shows in detail.
    EXPECT_EQ(gui->lastPage().buttonTypes(),
              (std::vector<ButtonType>{ButtonType::Next, ButtonType::Cancel}));
    EXPECT_TRUE(http.posts().empty());

    ASSERT_TRUE(gui->press(ButtonType::Next));
    EXPECT_EQ(mode.finishCount, 1);
    // An ASSERT, because the lines below index the first post and would read past the end of an
    // empty list.
    ASSERT_EQ(http.posts().size(), 1u);
    EXPECT_EQ(http.posts()[0].url, kReturnUrl);
    EXPECT_EQ(http.posts()[0].target, "result");
    EXPECT_EQ(http.posts()[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(http.posts()[0].additionalHeaderLine, "");
    // The return code comes first, then the results, then the details of the plug-in.
    // AdditionalPostData "session=42" ends up as a field of its own, "session", at the very end.
    EXPECT_EQ(fieldNames(), (std::vector<std::string>{"ReturnCode", "HashValue", "SignatureValue",
                                                      "UserID", "PluginVersion", "PluginBuildDate",
                                                      "PluginType", "session"}));
    EXPECT_EQ(field("ReturnCode"), "0");
    // The value holds '/' and '=', and '=' also separates name and value in a form body, so it
    // only comes back intact if it was escaped when posted.
    EXPECT_EQ(field("SignatureValue"), "c2ln/w==");
    EXPECT_EQ(field("PluginVersion"), "3.1.19.0");
    EXPECT_EQ(field("PluginBuildDate"), std::string(pluginBuildDate()));
    EXPECT_EQ(field("PluginType"), "NativeMessagingHost");
    // The final page stays without buttons.
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::SendingData);
    EXPECT_TRUE(gui->lastPage().buttonTypes().empty());
}

// Only the first letter changes, as from "PluginBuildDate" to "pluginBuildDate". The mode sets no
// results here, which leaves the four fields that this run posts by itself.
TEST_F(PluginRun, ResultNamesStartLowerCaseWhenTheModeFlagAsks)
{
    set("ModeFlags", "StartResponseParamNameWithLowerCase");
    run();
    gui->press(ButtonType::Next);
    EXPECT_EQ(fieldNames(), (std::vector<std::string>{"returnCode", "pluginVersion",
                                                      "pluginBuildDate", "pluginType"}));
}

// Each case adds one faulty setting to valid defaults and expects the run to end by itself,
// posting the code and text of that fault without a button press.
TEST_F(PluginRun, ParameterErrorsEndTheRunWithTheirCodes)
{
    // The values are laid over the defaults, so the empty ReturnURL in one case removes the
    // default URL. `what` only labels a failure.
    struct Case {
        const char* what;
        Fields values;
        std::string code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"bank code too long",
         {{"BankCode", "123456789"}},
         "903",
         "Plugin parameter 'BankCode' exceeds maximum size(8 characters)."},
        {"no return URL", {{"ReturnURL", ""}}, "901", "Missing plugin parameter 'ReturnURL'"},
        {"newer version required",
         {{"RequiredPluginVersion", "3.2"}},
         "201",
         "Plugin version (3.1.19.0) insufficient. At least version 3.2 is required."},
        {"mode flag not allowed in the mode",
         {{"Mode", "ChangeCard"}, {"ModeFlags", "NoEfNotepadOnCard"}},
         "904",
         "ModeFlag 'NoEfNotepadOnCard' not allowed in mode 'changecard'."},
        {"security method of another plug-in type",
         {{"SecurityMethod", "RDH9"}},
         "903",
         "Plugin parameter 'SecurityMethod' contains invalid security method: RDH9"},
        {"look parameters that are no zip archive",
         {{"PluginGui", "bm90IGEgemlw"}},
         "903",
         "Plugin parameter 'PluginGui' has invalid content: ZIP file content is invalid"},
        {"bank key given twice",
         {{"BankCiphKeyCertificate", "MIIB"}, {"BankCiphKeyModulus", "AA=="}},
         "904",
         "Plugin parameter 'BankCiphKeyModulus' and 'BankCiphKeyExponent' must not be set, when "
         "'BankCiphKeyCertificate' is set."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new set for every case: a faulty value left over from the case before could raise its
        // error again and hide the one under test.
        params = SecurityApi::makeHeapObject<InputParameters>();
        // Drops the post of the previous case, since postedFields() expects exactly one.
        http = ZsTest::RecordingHttpServices();
        set("Type", "application/x-quenor-sealkit-ebics-chipcard");
        set("ReturnURL", kReturnUrl);
        for (const auto& [name, value] : c.values) {
            set(name, value);
        }
        TestMode& mode = run();
        // A failed check skips the mode's start but still finishes the mode, and that is how the
        // error gets posted.
        EXPECT_EQ(mode.startCount, 0);
        EXPECT_EQ(mode.finishCount, 1);
        EXPECT_EQ(field("ReturnCode"), c.code);
        EXPECT_EQ(field("ReturnMessage"), c.message);
        // Compared with the parameter rather than kReturnUrl, because one of the cases empties it.
        EXPECT_EQ(http.posts().back().url, params->get("ReturnURL"));
        // The logger is kept through the loop and its trace grows. Code and message together
        // differ in every case, so an earlier case cannot satisfy this check.
        EXPECT_TRUE(traced("Returned error: ReturnCode: " + c.code + ", Message: " + c.message));
        // The last page says that the result is being sent, without buttons.
        EXPECT_EQ(gui->lastPage().statusId(), MsgId::SendingAbort);
        EXPECT_TRUE(gui->lastPage().buttonTypes().empty());
        // A failed check still registers the handler of later steps.
        EXPECT_TRUE(gui->hasExceptionHandler());
    }
}

// The XML leaves its elements unclosed, so the text decodes from Base64 but cannot be parsed.
TEST_F(PluginRun, UnreadableCustomTextsEndTheRun)
{
    set("Messages", base64Encode("<properties><entry key='x'>"));
    run();
    EXPECT_EQ(field("ReturnCode"), "903");
    // Searching backwards from position 0 can only match at the very start, so the result is 0
    // exactly when the message begins with this text. What follows "ERR:" is left open.
    EXPECT_EQ(
        field("ReturnMessage")
            .rfind("Plugin parameter 'Messages' is not a valid XML-Properties format: ERR:", 0),
        0u);
}

TEST_F(PluginRun, TheDialogMustBeAtLeast275By60Pixels)
{
    struct Case {
        int width;
        int height;
        const char* flags;
        const char* mode;
        bool starts;
    };
    // 275 x 60 is the smallest size accepted, and one pixel less in either direction ends the run.
    // A width of 0 or a height of -1 passes although the other side is too small as well, and so
    // does a small dialog in info mode with HidePluginInInfoMode.
    const Case cases[] = {
        {275, 60, "", "", true},  {274, 300, "", "", false},
        {300, 59, "", "", false}, {0, 10, "", "", true},
        {10, -1, "", "", true},   {100, 20, "HidePluginInInfoMode", "info", true},
    };
    // The info rows hold the card info mode; the test mode stands in for it.
    for (ModeRow& row : table) {
        // Without this exchange the cast in create() would give null for the info case, and
        // create() would throw.
        if (row.mode == "info") {
            row.createMode = &makeMode<TestMode>;
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        http = ZsTest::RecordingHttpServices();
        // The trace is searched for the sizes below, so each case needs one that holds only its
        // own lines.
        logger = SecurityApi::makeHeapObject<Logger>();
        set("ModeFlags", c.flags);
        set("Mode", c.mode);
        TestMode& mode = create();
        // Replaces the size set by create(). It has to happen before start(), which is when the
        // size is checked.
        gui->setSize(c.width, c.height);
        start();
        EXPECT_EQ(mode.startCount, c.starts ? 1 : 0);
        // Preparation happens in every case, also when the size then keeps the mode from starting.
        EXPECT_EQ(mode.prepareCount, 1);
        if (!c.starts) {
            EXPECT_EQ(field("ReturnCode"), "902");
            EXPECT_EQ(field("ReturnMessage"),
                      "Plugin does not fulfill minimal size requirement of 275x60 pixel.");
            EXPECT_TRUE(traced("Plugin width:  " + std::to_string(c.width) + "px\n"));
            EXPECT_TRUE(traced("Plugin height: " + std::to_string(c.height) + "px\n"));
        }
    }
}

TEST_F(PluginRun, CancelWithoutCancelUrlPostsCode101)
{
    TestMode& mode = run();
    // The fixture sets no CancelURL, so a cancelled run reports to the return URL like any other
    // error.
    ASSERT_TRUE(gui->press(ButtonType::Cancel));
    EXPECT_EQ(field("ReturnCode"), "101");
    EXPECT_EQ(field("ReturnMessage"), "Cancelled by user.");
    EXPECT_EQ(field("GuiReturnMessage"), "<absent>"); // the Base64 of the empty text
    EXPECT_EQ(mode.finishCount, 1);
    EXPECT_TRUE(http.gets().empty());
}

// The cancel URL takes the place of the result: one GET to the same target and no post at all. The
// mode is still finished once.
TEST_F(PluginRun, CancelWithCancelUrlOnlyNavigates)
{
    set("CancelURL", "https://bank.example/cancelled");
    TestMode& mode = run();
    ASSERT_TRUE(gui->press(ButtonType::Cancel));
    EXPECT_TRUE(http.posts().empty());
    ASSERT_EQ(http.gets().size(), 1u);
    EXPECT_EQ(http.gets()[0].url, "https://bank.example/cancelled");
    EXPECT_EQ(http.gets()[0].target, "result");
    EXPECT_EQ(mode.finishCount, 1);
    // The page has no message of its own here, only the status that the run is being aborted.
    EXPECT_EQ(gui->lastPage().messageId(), -1);
    EXPECT_EQ(gui->lastPage().statusId(), MsgId::SendingAbort);
}

TEST_F(PluginRun, AnInternetExplorerPageWithoutParametersShowsAnInactiveControl)
{
    // The empty set also lacks the Type that create() relies on, so the plug-in type is passed
    // directly to the other factory function.
    params = SecurityApi::makeHeapObject<InputParameters>();
    gui = ZsTest::RecordingGui::create(params);
    main =
        createPluginMainOfType(PluginType::EbicsChipcard, params, logger, table).cast<TestMode>();
    ASSERT_TRUE(main);
    start(BrowserType::InternetExplorer);
    // messageIds() is compared as a whole, so the notice of deactivation must be the only message
    // shown.
    EXPECT_EQ(gui->messageIds(), std::vector<int32_t>{MsgId::ErrorPluginDeactivated});
    EXPECT_TRUE(gui->lastPage().buttonTypes().empty());
    // The run stops before the exception handler and the hidden press step are registered, but
    // after the internal error step is. A failed parameter check, in contrast, does leave the
    // handler registered.
    EXPECT_FALSE(gui->hasExceptionHandler());
    EXPECT_TRUE(gui->hiddenPressCallback.isEmpty());
    EXPECT_FALSE(gui->internalErrorCallback.isEmpty());
    EXPECT_EQ(main->startCount, 0);
    EXPECT_TRUE(http.posts().empty());
    EXPECT_TRUE(traced("Browser type:     Internet Explorer"));
    EXPECT_TRUE(traced("[ERR]"));
    EXPECT_TRUE(traced("no input parameters, plugin is deactivated"));
}

// The same empty set as above, but under another browser type it goes through the parameter check
// and ends with the code for a missing parameter.
TEST_F(PluginRun, OtherBrowsersCheckAnEmptyParameterSet)
{
    params = SecurityApi::makeHeapObject<InputParameters>();
    gui = ZsTest::RecordingGui::create(params);
    main =
        createPluginMainOfType(PluginType::EbicsChipcard, params, logger, table).cast<TestMode>();
    start(BrowserType::Netscape);
    EXPECT_EQ(field("ReturnCode"), "901");
    EXPECT_TRUE(gui->hasExceptionHandler());
}

TEST_F(PluginRun, TheTraceBeginsWithThePluginInformation)
{
    set("BankCode", "12345678");
    create();
    start(BrowserType::NativeMessaging, "Firefox/128.0");
    const std::vector<std::string> lines = {
        "*** Plugin information ***",
        "Plugin version:   3.1.19.0",
        "Plugin type:      NativeMessagingHost",
        "Plugin build:     " + std::string(pluginBuildDate()),
        "Browser type:     Browser with WebExtension and native messaging",
        "UserAgent:        Firefox/128.0",
        sizeof(void*) == 8 ? "Architecture:     X64 (64bit)" : "Architecture:     X86 (32bit)",
        "*** Input parameters ***",
        "BankCode = \"12345678\"",
        "*** Trace ***",
    };
    // The search for each line begins where the last match ended. The lines must therefore come in
    // this order, while other text may stand between them.
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = trace().find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found + line.size();
    }

    // Without a user agent there is no such line.
    logger = SecurityApi::makeHeapObject<Logger>();
    // The mode takes its logger when it is created, so the new one only comes into use with a new
    // mode.
    create();
    start(BrowserType::Netscape);
    EXPECT_FALSE(traced("UserAgent:"));
    EXPECT_TRUE(traced("Browser type:     Netscape/SeaMonkey/Firefox/Safari"));
}

TEST_F(PluginRun, TheAutomaticMiddleButton)
{
    TestMode& mode = run();
    // Both steps are made once and reused, so that equals() can tell whether a button carries this
    // very step.
    const GuiButtonCallbackPtr next = mode.step(&TestMode::next);
    const GuiButtonCallbackPtr back = mode.step(&TestMode::fail);
    // Shows a page with a first and, if a step is given, a third button, and returns the middle
    // one at index 1. The caller never names that button, so its content is what the mode chose.
    const auto page = [&](const GuiButtonCallbackPtr& first, const GuiButtonCallbackPtr& third) {
        mode.displayPage(Msg::forId(MsgId::SigningOrder), std::nullopt, std::nullopt, GuiString(),
                         ButtonType::Next, first,
                         third ? Optional<ButtonType>(ButtonType::Ok) : std::nullopt, third, 0);
        return gui->lastPage().buttons[1];
    };

    EXPECT_EQ(page(next, {}).type, ButtonType::Cancel);
    EXPECT_TRUE(page(next, {}).step.equals(mode.getCancelCallback()));
    // A page that offers the cancel step itself gets no second one.
    EXPECT_EQ(page(mode.getCancelCallback(), {}).type, std::nullopt);
    EXPECT_EQ(page(next, mode.getCancelCallback()).type, std::nullopt);

    // A marked step takes the middle place from Cancel until unmarkButton() is called.
    mode.markButton(back);
    EXPECT_EQ(page(next, {}).type, ButtonType::Back);
    EXPECT_TRUE(page(next, {}).step.equals(back));
    // The back target offered by the page itself: Cancel takes the place.
    EXPECT_EQ(page(back, {}).type, ButtonType::Cancel);
    mode.unmarkButton();
    EXPECT_EQ(page(next, {}).type, ButtonType::Cancel);

    // Pages without buttons stay so, whatever the flags.
    mode.display(Msg::forId(MsgId::SigningOrder), Msg::forId(MsgId::SendingData));
    EXPECT_TRUE(gui->lastPage().buttonTypes().empty());
    mode.displayWithButton(Msg::forId(MsgId::SigningOrder), std::nullopt, ButtonType::Ok, next);
    EXPECT_EQ(gui->lastPage().buttonTypes(), std::vector<ButtonType>{ButtonType::Ok});

    // The marked layout puts the third button on the second OK place.
    mode.displayWithTwoButtonsMarked(Msg::forId(MsgId::SigningOrder), std::nullopt, ButtonType::Ok,
                                     next, ButtonType::Browse, next, 1);
    EXPECT_EQ(gui->lastPage().thirdButtonIsOk, 1);
    EXPECT_EQ(gui->lastPage().monospaceMessage, 1);
    EXPECT_EQ(gui->lastPage().buttonTypes(),
              (std::vector<ButtonType>{ButtonType::Ok, ButtonType::Cancel, ButtonType::Browse}));

    // With two buttons of its own this layout gets no Cancel, unlike the marked one above, which
    // gained it between Ok and Browse.
    mode.displayWithTwoButtons(Msg::forId(MsgId::SigningOrder), std::nullopt, ButtonType::Ok, next,
                               ButtonType::Back, back, 0);
    EXPECT_EQ(gui->lastPage().buttonTypes(),
              (std::vector<ButtonType>{ButtonType::Ok, ButtonType::Back}));
    EXPECT_EQ(gui->focusedButtons(), 1);
}

// The same start page shows Next and Cancel without this flag.
TEST_F(PluginRun, NoCancelButtonSuppressesTheAutomaticCancel)
{
    set("ModeFlags", "NoCancelButton");
    run();
    EXPECT_EQ(gui->lastPage().buttonTypes(), std::vector<ButtonType>{ButtonType::Next});
}

TEST_F(PluginRun, AFailingStepShowsTheUnclassifiedErrorWithTheTraceToCopy)
{
    TestMode& mode = create();
    // Puts a page with a failing Sign step in place of the mode's usual first page. The retry step
    // set here is what the Retry button of the error pages runs at the end of the test.
    mode.onStart = [](TestMode& m) {
        m.setRetryCallback(m.step(&TestMode::next));
        m.displayPage(Msg::forId(MsgId::SigningOrder), std::nullopt, std::nullopt, GuiString(),
                      ButtonType::Sign, m.step(&TestMode::fail), std::nullopt,
                      GuiButtonCallbackPtr(), 0);
    };
    start();
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    EXPECT_EQ(mode.handledExceptions, std::vector<std::string>{"SimpleException"});
    EXPECT_EQ(mode.cleanupCount, 1);
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::ErrorUnclassifiedException);
    EXPECT_EQ(gui->lastPage().messageIsError, 1);
    EXPECT_EQ(
        gui->lastPage().buttonTypes(),
        (std::vector<ButtonType>{ButtonType::Retry, ButtonType::Cancel, ButtonType::Details}));

    ASSERT_TRUE(gui->press(ButtonType::Details));
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::ErrorProtocolGenerated);
    // The clipboard holds the trace as it was when the text was taken. The trace can grow after
    // that, so only a beginning of equal length is compared.
    EXPECT_EQ(gui->clipboardText(), trace().substr(0, gui->clipboardText().size()));
    EXPECT_NE(gui->clipboardText().find("*** Plugin information ***"), std::string::npos);
    EXPECT_EQ(gui->lastPage().buttonTypes(),
              (std::vector<ButtonType>{ButtonType::Retry, ButtonType::Cancel, ButtonType::Copy}));

    // Copying twice must give the same text both times, even though showing pages adds to the
    // trace in between.
    ASSERT_TRUE(gui->press(ButtonType::Copy));
    ASSERT_TRUE(gui->press(ButtonType::Copy));
    EXPECT_EQ(gui->copiedTexts().size(), 2u);
    EXPECT_EQ(gui->copiedTexts()[0], gui->copiedTexts()[1]);
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::ErrorProtocolCopiedToClipboard);
    EXPECT_NE(gui->lastPage().messageText().find("'Retry'"), std::string::npos);

    ASSERT_TRUE(gui->press(ButtonType::Retry));
    // Retry ran TestMode::next, the step passed to setRetryCallback(), and the error has not ended
    // the run, so nothing is posted.
    EXPECT_EQ(mode.nextCount, 1);
    EXPECT_TRUE(http.posts().empty());
}

TEST_F(PluginRun, TheDialogsErrorStepsShowTheirPages)
{
    run();
    // Calls the steps that the dialog itself would trigger, without any button. Each one must lead
    // to its own error page.
    gui->internalErrorCallback.invoke();
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::ErrorUnclassifiedException);
    gui->hiddenPressCallback.invoke();
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::ErrorPluginNotCompletelyVisible);
    EXPECT_EQ(gui->lastPage().buttonTypes(),
              (std::vector<ButtonType>{ButtonType::Retry, ButtonType::Cancel}));
}

TEST_F(PluginRun, StepsDoNothingOnceTheHostReleasedTheRun)
{
    run();
    // A copy, so the steps of the page can still be invoked after the mode has been released.
    const ZsTest::RecordedPage page = gui->lastPage();
    // Gives up the fixture's reference to the mode. Steps that kept the mode alive would still act
    // here: the first button is Next, which would post the result, and the second is Cancel, which
    // would post code 101.
    main = nullptr;
    page.buttons[0].step.invoke();
    page.buttons[1].step.invoke();
    EXPECT_TRUE(http.posts().empty());
    EXPECT_EQ(gui->pages().size(), 1u);
}

TEST_F(PluginRun, ReturnErrorReplacesTheResults)
{
    TestMode& mode = run();
    (*mode.getOutputParameters())[OutputField::SignatureValue] = "c2ln";
    // Together with the signature value this gives the run results that the error must clear away.
    mode.getOutputParameters()->setUploadFile(SecurityApi::ByteArray(std::string("file bytes")),
                                              "payments.xml", "2024-01-01");
    // The second argument is the text for the caller of the plug-in, the third the one shown to
    // the user, which is also posted in Base64 as GuiReturnMessage.
    mode.returnError(550, "Card blocked", Msg::forId(MsgId::ErrorUnclassifiedException));
    EXPECT_EQ(field("ReturnCode"), "550");
    EXPECT_EQ(field("SignatureValue"), "<absent>");
    const std::string shown = base64Decode(field("GuiReturnMessage"));
    EXPECT_EQ(shown, gui->lastPage().messageText());
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(gui->lastPage().messageIsError, 1);
    EXPECT_TRUE(mode.getOutputParameters()->getUploadFile().empty());
}

TEST_F(PluginRun, ComboBoxPagesAndStatusUpdates)
{
    TestMode& mode = run();
    auto entries = SecurityApi::makeHeapObject<SecurityApi::HeapArray<GuiString>>();
    entries->add(GuiString("12345678 / anna"));
    entries->add(GuiString("87654321 / bert"));
    // The label of the combo box takes the status place of the page, yet it is not remembered as
    // the last message, which stays empty.
    mode.displayComboBoxPage(Msg::forId(MsgId::PleaseSelectAccountForInitialization),
                             Msg::forId(MsgId::ComboBoxAccountLabel), entries, ButtonType::Ok,
                             mode.step(&TestMode::next), std::nullopt, GuiButtonCallbackPtr(), 0);
    EXPECT_TRUE(gui->lastPage().hasComboBox);
    EXPECT_EQ(gui->lastPage().comboBoxEntries.size(), 2u);
    EXPECT_EQ(gui->lastPage().statusId(), MsgId::ComboBoxAccountLabel);
    EXPECT_EQ(mode.getLastTitle()->getId(), MsgId::PleaseSelectAccountForInitialization);
    EXPECT_FALSE(mode.getLastMessage());

    // Shows the remembered title again with a new status. The combo box and the buttons of the
    // page before are not carried over.
    mode.updateStatus(Msg::forId(MsgId::UpdatingAccountData));
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::PleaseSelectAccountForInitialization);
    EXPECT_EQ(gui->lastPage().statusId(), MsgId::UpdatingAccountData);
    EXPECT_FALSE(gui->lastPage().hasComboBox);
    EXPECT_TRUE(gui->lastPage().buttonTypes().empty());
    EXPECT_EQ(mode.getLastMessage()->getId(), MsgId::UpdatingAccountData);

    // A page with an input field shows no status but remembers it.
    mode.displayPage(Msg::forId(MsgId::SigningOrder), Msg::forId(MsgId::SendingData),
                     makePinField(MsgParams(), MsgParams(), InputFieldKind::Pin), GuiString("x"),
                     ButtonType::Ok, mode.step(&TestMode::next), std::nullopt,
                     GuiButtonCallbackPtr(), 0);
    EXPECT_EQ(gui->lastPage().statusId(), -1);
    EXPECT_TRUE(gui->lastPage().inputField);
    EXPECT_EQ(mode.getLastMessage()->getId(), MsgId::SendingData);

    mode.showStatusAnimation(Msg::forId(MsgId::SendingData), '.', 200);
    ASSERT_EQ(gui->statusAnimations().size(), 1u);
    EXPECT_EQ(gui->statusAnimations()[0].getMessageId(), MsgId::SendingData);
}

TEST_F(PluginRun, TracesEveryPageByItsKey)
{
    TestMode& mode = run();
    mode.display(Msg::forId(MsgId::SigningOrder), Msg::forId(MsgId::SendingData));
    // The expected lines are put together from the texts on the page, so the test depends on the
    // catalogue keys and the line format but not on the wording.
    const std::string message =
        "display message: (SigningOrder): " + gui->lastPage().messageText() + "\n";
    const std::string status =
        "display status : (SendingData): " + gui->lastPage().statusText() + "\n";
    EXPECT_TRUE(traced(message)) << trace();
    EXPECT_TRUE(traced(status));
}

TEST_F(PluginRun, TheResolverOfARunWithoutDialogIsItsOwn)
{
    set("Language", "de");
    TestMode& mode = create();
    // Asked for before start(), when the mode has no dialog yet, so it makes a resolver in the
    // language of the parameters. Holding a reference keeps its address from being reused, which
    // makes the pointer comparisons meaningful.
    const HeapObjectPtr<MsgResolver> own = mode.getMsgResolver();
    EXPECT_EQ(mode.getMsgResolver().get(), own.get());
    EXPECT_EQ(own->getLanguage(), Language::German);
    start();
    EXPECT_EQ(mode.getMsgResolver().get(), own.get());
    const std::string warning = "PluginMain uses own MsgResolver!";
    // Equal positions from both ends mean that the warning is not repeated, however often the
    // resolver is asked for.
    EXPECT_EQ(trace().find(warning), trace().rfind(warning));
    EXPECT_TRUE(traced("[WRN]"));
}

TEST_F(PluginRun, RequiredParametersAndLabels)
{
    set("CID", "");
    TestMode& mode = create();
    try {
        // A parameter that is set but empty counts as missing, here and in hasInputParameter().
        mode.getRequiredParameter("CID");
        FAIL() << "no exception";
    } catch (const MissingInputParameterException& e) {
        EXPECT_EQ(e.getMessage(), "Missing plugin parameter 'CID'.");
    }
    EXPECT_EQ(mode.getRequiredParameter("ReturnURL"), kReturnUrl);
    EXPECT_FALSE(mode.hasInputParameter("CID"));
    EXPECT_TRUE(mode.hasInputParameter("ReturnURL"));

    start();
    EXPECT_EQ(mode.getUserIdLabel().getMessageId(), MsgId::UserId);
    set("UserIDText", base64Encode("Kundennummer"));
    // The label is worked out at each call, so a text set after the start still replaces the
    // default from the catalogue.
    EXPECT_EQ(mode.getUserIdLabel(), GuiString("Kundennummer"));
}

TEST_F(PluginRun, BankKeysFromCertificates)
{
    const ZsTest::TestRsaKey& key = ZsTest::rsaTestKey(1024);
    const ZsTest::NameEntries name = {{NID_commonName, "Bank"}};
    const std::string certificate =
        Tools::byteArrayToBase64(ZsTest::makeSelfSignedCertificate(key.openssl.get(), name));
    const std::string modulus = Tools::byteArrayToBase64(key.publicKey.getModulus());
    const std::string exponent = Tools::byteArrayToBase64(key.publicKey.getExponent());

    set("BankSignKeyCertificate", certificate);
    set("BankCiphKeyModulus", "kept");
    set("NewBankSignKeyCertificate", certificate);
    // The first entry has a certificate next to outdated key values, the second has key values
    // only. Just the first may change.
    params->addNewBankKeys("s1", "1", "1", "old", "old", certificate);
    params->addNewBankKeys("s2", "2", "1", "mine", "mine", "");
    TestMode& mode = create();
    mode.fillBankKeysFromCertificates();
    EXPECT_EQ(params->get("BankSignKeyModulus"), modulus);
    EXPECT_EQ(params->get("BankSignKeyExponent"), exponent);
    // There is no certificate for this key, so the value given directly stays.
    EXPECT_EQ(params->get("BankCiphKeyModulus"), "kept");

    mode.fillNewBankKeysFromCertificates();
    EXPECT_EQ(params->get("NewBankSignKeyModulus"), modulus);
    // Entries are counted from 1 in the order they were added.
    EXPECT_EQ(params->getNewBankKeys(1).signKeyModulus, modulus);
    EXPECT_EQ(params->getNewBankKeys(1).signKeyExponent, exponent);
    EXPECT_EQ(params->getNewBankKeys(2).signKeyModulus, "mine");

    set("BankCiphKeyCertificate", base64Encode("no certificate"));
    // Valid Base64 whose bytes are no certificate must raise an error rather than leave the key
    // unset.
    EXPECT_THROW(mode.fillBankKeysFromCertificates(), SecurityApi::BaseException);
}

TEST_F(PluginRun, AParameterErrorMapsToItsCode)
{
    // Turns "no code" into -1, so that all cases can be compared as plain numbers.
    const auto code = [](const SecurityApi::BaseException& e) {
        return PluginMain::parameterErrorCode(e).value_or(-1);
    };
    EXPECT_EQ(code(MissingInputParameterException("m", 1, "f")), 901);
    EXPECT_EQ(code(InvalidInputParameterFormatException("m", 1, "f")), 903);
    EXPECT_EQ(code(InputParameterNotAllowedException("m", 1, "f")), 904);
    // This exception brings its own code, while the three above are mapped by their type. A plain
    // BaseException has none.
    EXPECT_EQ(code(TerminatePluginException(201, "m", 1, "f")), 201);
    EXPECT_EQ(code(SecurityApi::BaseException("m", 1, "f")), -1);
}

} // namespace
