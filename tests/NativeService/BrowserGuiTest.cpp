// The browser dialog in-process: the events it sends for pages and single
// controls, the clicks and sizes it takes from the extension, steps and
// modal system dialogs.
#include "BrowserGui.h"

#include "ChannelTestSupport.h"
#include "MessageService.h"

#include "Common/Exceptions/SimpleException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Core/InputParameters.h"
#include "Core/ParameterNames.h"
#include "Dialog/InputField.h"
#include "Dialog/Printer.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedSystemDialogs.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using NativeServiceTest::MemoryBrowserIoStream;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// The object the test's steps are bound to; records which ran.
class Steps : public SecurityApi::HeapObject {
public:
    // Names of the steps in the order in which they ran. Tests compare the whole vector, so a
    // repeated or misplaced run shows up as well as a missing one.
    std::vector<std::string> calls;
    // Hook that a test sets to act from inside a running step, for example to throw or to show
    // another page. It starts empty, and calling an empty std::function would throw, hence the
    // check in first().
    std::function<void()> onFirst;

    // The name is recorded before the hook runs. A step started by the hook therefore appears
    // after "first", and a hook that throws still leaves "first" in the record.
    void first()
    {
        calls.push_back("first");
        if (onFirst) {
            onFirst();
        }
    }
    void second() { calls.push_back("second"); }
    void third() { calls.push_back("third"); }

    // Binds this object and one of its three step methods into a callback as the dialog expects
    // it. Which entry appears in `calls` then tells which position's callback the dialog ran.
    GuiButtonCallbackPtr step(void (Steps::*member)())
    {
        return TemplateGuiButtonCallback<Steps>::create(this, member);
    }
};

// Json::Value keeps object members sorted by name, so the literals that tests compare with this
// text must list members alphabetically and without spaces, for example "default" before "enable"
// before "focus".
std::string compact(const Json::Value& value)
{
    return MessageService::serialize(value);
}

// Lets a test write event data as JSON text, so that numbers such as 450.0 or 2147483648 reach the
// dialog with the types the service's own parser gives them.
Json::Value json(const std::string& text)
{
    return MessageService::parse(text);
}

// The dialog under test writes its events to a stream held in memory and gets its system dialogs
// from a script. A test drives it with showPage() and click(), then looks at the sent events
// through controls() or takeSent(), both of which empty the stream.
class BrowserGuiTest : public ::testing::Test {
protected:
    void SetUp() override { makeGui(); }

    // Replaces the dialog but keeps the parameters, stream, scripted dialogs and steps. A test
    // that changes a parameter calls this again afterwards, so that the new dialog is built with
    // the changed value.
    void makeGui()
    {
        // Cleared before the dialog is built: events of the previous one are dropped, while
        // anything the new one sends during its construction would still be counted.
        stream->written.clear();
        gui = makeHeapObject<BrowserGui>(makeHeapObject<MessageService>(stream, nullptr),
                                         parameters, makeHeapObject<GuiOperationFactory>(dialogs));
    }

    // The events sent so far, taken out.
    std::vector<Json::Value> takeSent()
    {
        std::vector<Json::Value> events;
        for (const std::string& text : stream->written) {
            events.push_back(json(text));
        }
        // Without this, the next look would find the old events again, and controls() would fail
        // its check for exactly one event.
        stream->written.clear();
        return events;
    }

    // The data of the one "setControls" event sent since the last look.
    Json::Value controls()
    {
        const std::vector<Json::Value> events = takeSent();
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so
        // cannot be used in a function that returns one. The test therefore goes on after a
        // failure, and the empty case needs its own exit before back() is called.
        EXPECT_EQ(events.size(), 1u);
        if (events.empty()) {
            return Json::Value();
        }
        EXPECT_EQ(events.back()["eventName"], "setControls");
        return events.back()["eventData"];
    }

    // A page with the given buttons and nothing else.
    void showButtons(Optional<ButtonType> first, Optional<ButtonType> second,
                     Optional<ButtonType> third, int thirdButtonIsOk = 0)
    {
        // With neither an input field nor a list on the page, the focus goes to the first pair's
        // button.
        showPage(std::nullopt, GuiString(), nullptr, first, second, third, thirdButtonIsOk);
    }

    // Passes all three steps even where the button type is nullopt, so a hidden position still has
    // a step behind it. Tests that need a position without a step call gui->showPage() directly
    // with an empty callback.
    void showPage(const Optional<InputField>& field, const GuiString& inputText,
                  const HeapObjectPtr<SecurityApi::HeapArray<GuiString>>& entries,
                  Optional<ButtonType> first, Optional<ButtonType> second,
                  Optional<ButtonType> third, int thirdButtonIsOk = 0)
    {
        gui->showPage(GuiString("Please confirm"), 0, GuiString("Ready"), std::nullopt,
                      std::nullopt, field, inputText, entries, first, steps->step(&Steps::first),
                      second, steps->step(&Steps::second), third, steps->step(&Steps::third), 0,
                      thirdButtonIsOk);
    }

    // Resolves the caption through the dialog's own resolver, so that expected texts need not be
    // spelled out here. A caption without a text counts as empty.
    std::string caption(ButtonType type) const
    {
        return gui->getMsgResolver()->resolve(buttonTypeText(type)).getText().value_or("");
    }

    // The default for `guiStatus` is a null value, which leaves the dialog's known size as it is.
    void click(const Json::Value& data, const Json::Value& guiStatus = Json::Value())
    {
        gui->handleEvent("buttonClick", data, guiStatus);
    }

    HeapObjectPtr<InputParameters> parameters = makeHeapObject<InputParameters>();
    HeapObjectPtr<MemoryBrowserIoStream> stream = makeHeapObject<MemoryBrowserIoStream>();
    // Shared with the dialog's operation factory. A test queues answers here before the call that
    // opens a system dialog, and reads the clipboard content here afterwards.
    std::shared_ptr<Platform::ScriptedSystemDialogs> dialogs =
        std::make_shared<Platform::ScriptedSystemDialogs>();
    HeapObjectPtr<Steps> steps = makeHeapObject<Steps>();
    // Declared last, so the fixture lets go of the dialog before the objects it was built from.
    HeapObjectPtr<BrowserGui> gui;
};

TEST_F(BrowserGuiTest, ThePageSetupNamesTheStandardButtonWidthText)
{
    gui->setStandardButtonWidthText("Details");
    const std::vector<std::string> written = stream->written;
    ASSERT_EQ(written.size(), 1u);
    // Compares the raw text rather than a parsed value, which also fixes the order of the members
    // and the absence of spaces on the wire.
    EXPECT_EQ(written[0],
              R"({"eventData":{"standardButtonWidthText":"Details"},"eventName":"guiSetup"})");
}

TEST_F(BrowserGuiTest, APageWithTwoButtonsDescribesAllSevenControls)
{
    showButtons(ButtonType::Next, ButtonType::Cancel, std::nullopt);
    // Must stay const: operator[] on a non-const Json::Value adds a missing member as null, which
    // would make the count at the end of this test meaningless.
    const Json::Value page = controls();
    EXPECT_EQ(compact(page["button1"]),
              R"({"default":true,"enable":true,"focus":true,"name":"Next","text":")" +
                  caption(ButtonType::Next) + R"(","visible":true})");
    // Only the first pair is marked as default and focused. The second button carries neither
    // member, instead of carrying them as false.
    EXPECT_EQ(compact(page["button2"]), R"({"enable":true,"name":"Cancel","text":")" +
                                            caption(ButtonType::Cancel) + R"(","visible":true})");
    // The third position was given a step but no button type. It is described as invisible, with
    // empty texts and no "enable" member.
    EXPECT_EQ(compact(page["button3"]), R"({"name":"","text":"","visible":false})");
    EXPECT_EQ(compact(page["message"]),
              R"({"error":false,"fontFamily":"sans-serif","text":"Please confirm"})");
    EXPECT_EQ(compact(page["statusMessage"]), R"({"text":"Ready"})");
    EXPECT_EQ(compact(page["editBox"]), R"({"text":"","visible":false})");
    EXPECT_EQ(compact(page["comboBox"]), R"({"visible":false})");
    // Seven members were compared above, so this count shows that the page event holds nothing
    // else.
    EXPECT_EQ(page.size(), 7u);
}

TEST_F(BrowserGuiTest, ButtonPositionsFollowTheButtonOrderAndTheLayout)
{
    struct Case {
        // Value of the button order parameter. The empty one leaves the three pairs at button1,
        // button2 and button3.
        std::string order;
        int thirdButtonIsOk;
        // Where the first, second and third pair land.
        std::array<std::string, 3> controls;
    };
    // In the second row the third pair takes button2 and pushes the second pair to button3. With
    // "CANCEL,OK,INFO" the first two pairs swap, and the flag makes no difference to where the
    // pairs land.
    const std::vector<Case> cases = {
        {"", 0, {"button1", "button2", "button3"}},
        {"OK,CANCEL,INFO", 1, {"button1", "button3", "button2"}},
        {"CANCEL,OK,INFO", 0, {"button2", "button1", "button3"}},
        {"CANCEL,OK,INFO", 1, {"button2", "button1", "button3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order + " / " + std::to_string(c.thirdButtonIsOk));
        parameters->set(ParamName::ButtonOrder, c.order);
        // The dialog that SetUp() built has not seen this case's order, so a new one is made after
        // the parameter is set.
        makeGui();
        showButtons(ButtonType::Next, ButtonType::Cancel, ButtonType::Details, c.thirdButtonIsOk);
        const Json::Value page = controls();
        EXPECT_EQ(page[c.controls[0]]["name"], "Next");
        // The default mark belongs to the first pair and not to a position: with "CANCEL,OK,INFO"
        // it is found on button2.
        EXPECT_EQ(page[c.controls[0]]["default"], true);
        EXPECT_EQ(page[c.controls[1]]["name"], "Cancel");
        EXPECT_FALSE(page[c.controls[1]].isMember("default"));
        EXPECT_EQ(page[c.controls[2]]["name"], "Details");

        // A click acts on the position's step, and focusButton and
        // disableButton name the second and the first pair's controls.
        steps->calls.clear();
        // The click names a position, not a button type. For "OK,CANCEL,INFO" it says "button3",
        // and the dialog has to map that back to the second pair's step.
        Json::Value data(Json::objectValue);
        data["buttonName"] = c.controls[1];
        click(data);
        EXPECT_EQ(steps->calls, std::vector<std::string>{"second"});
        gui->focusButton();
        // Each of these calls sends an event holding just the one control and the one changed
        // member, and controls() takes it out before the next call.
        EXPECT_EQ(compact(controls()), R"({")" + c.controls[1] + R"(":{"focus":true}})");
        gui->disableButton();
        EXPECT_EQ(compact(controls()), R"({")" + c.controls[0] + R"(":{"enable":false}})");
        gui->enableButton();
        EXPECT_EQ(compact(controls()), R"({")" + c.controls[0] + R"(":{"enable":true}})");
    }
}

TEST_F(BrowserGuiTest, AMaskedFieldNeverCarriesItsTextAndTakesTheFocus)
{
    const InputField pin = makePinField({}, {}, InputFieldKind::Pin);
    // An initial text is passed on purpose, to show that the dialog withholds it for a masked
    // field.
    showPage(pin, GuiString("1234"), nullptr, ButtonType::Next, ButtonType::Cancel, std::nullopt);
    const Json::Value page = controls();
    const Json::Value& editBox = page["editBox"];
    EXPECT_EQ(editBox["type"], "pin");
    EXPECT_EQ(editBox["charWidth"], 8);
    EXPECT_EQ(editBox["text"], "");
    EXPECT_EQ(editBox["name"], pin.name);
    EXPECT_EQ(editBox["label"], gui->getMsgResolver()->resolve(pin.label).getText().value_or(""));
    EXPECT_EQ(editBox["placeholder"],
              gui->getMsgResolver()->resolve(pin.placeholder).getText().value_or(""));
    EXPECT_EQ(editBox["visible"], true);
    // The input field takes the focus from the first button, which stays the default button. That
    // is why button1 has "default" but no "focus" below.
    EXPECT_EQ(editBox["focus"], true);
    EXPECT_EQ(page["button1"]["default"], true);
    EXPECT_FALSE(page["button1"].isMember("focus"));
    // Searches the whole page event, so the text may not slip out through a different control or
    // member either.
    EXPECT_EQ(compact(page).find("1234"), std::string::npos);
}

TEST_F(BrowserGuiTest, AClearFieldShowsItsInitialText)
{
    showPage(makeUserIdField({}, {}, InputFieldKind::Clear), GuiString("DE"), nullptr,
             ButtonType::Next, std::nullopt, std::nullopt);
    // A copy, not a reference: controls() returns a temporary, and a reference to its member would
    // dangle after this statement.
    const Json::Value editBox = controls()["editBox"];
    EXPECT_EQ(editBox["type"], "clear");
    EXPECT_EQ(editBox["charWidth"], 35);
    EXPECT_EQ(editBox["text"], "DE");
}

TEST_F(BrowserGuiTest, AListShowsItsEntriesAndAnEmptyListHasNone)
{
    // An empty array differs from the null pointer used on other pages: null hides the list, while
    // an empty one is shown, takes the focus and has null as its entries.
    auto entries = makeHeapObject<SecurityApi::HeapArray<GuiString>>();
    showPage(std::nullopt, GuiString(), entries, ButtonType::Next, std::nullopt, std::nullopt);
    Json::Value page = controls();
    EXPECT_EQ(compact(page["comboBox"]), R"({"entries":null,"focus":true,"visible":true})");
    EXPECT_FALSE(page["button1"].isMember("focus"));

    entries->add(GuiString("12345678 Anna"));
    // An entry without a text is still sent, with an empty text, so the positions of the entries
    // match those in the array.
    entries->add(GuiString());
    showPage(std::nullopt, GuiString(), entries, ButtonType::Next, std::nullopt, std::nullopt);
    page = controls();
    EXPECT_EQ(compact(page["comboBox"]["entries"]),
              R"([{"text":"12345678 Anna","value":""},{"text":"","value":""}])");
}

TEST_F(BrowserGuiTest, AStatusPageHasNoFocusAndNoDefault)
{
    // Called directly, because the fixture's helper would attach steps. This page has no field, no
    // list, no button types and only empty callbacks.
    gui->showPage(GuiString("Working"), 1, GuiString(), std::nullopt, std::nullopt, std::nullopt,
                  GuiString(), nullptr, std::nullopt, GuiButtonCallbackPtr(), std::nullopt,
                  GuiButtonCallbackPtr(), std::nullopt, GuiButtonCallbackPtr(), 1, 0);
    const Json::Value controlsOfPage = controls();
    const std::string page = compact(controlsOfPage);
    // Searching the text of the complete page covers all controls at once; neither word may occur
    // in any of them.
    EXPECT_EQ(page.find("focus"), std::string::npos);
    EXPECT_EQ(page.find("default"), std::string::npos);
    // The page in the test of all seven controls passes 0 where this call passes 1 twice, and gets
    // "error" false with the sans-serif font.
    EXPECT_NE(page.find(R"("message":{"error":true,"fontFamily":"monospace","text":"Working"})"),
              std::string::npos);
    for (const char* button : {"button1", "button2", "button3"}) {
        EXPECT_EQ(compact(controlsOfPage[button]), R"({"name":"","text":"","visible":false})")
            << button;
    }
}

TEST_F(BrowserGuiTest, TheStatusAnimationSetsOnlyTheStatusLine)
{
    // The event names the status line alone, with the character and the interval passed on
    // unchanged.
    gui->showStatusMessage(GuiString("Generating keys"), '.', 200);
    EXPECT_EQ(
        compact(controls()),
        R"({"statusMessage":{"animation":{"character":".","interval":200},"text":"Generating keys"}})");
    showButtons(ButtonType::Next, std::nullopt, std::nullopt);
    // The next page sends its status line without an "animation" member.
    EXPECT_EQ(compact(controls()["statusMessage"]), R"({"text":"Ready"})");
}

TEST_F(BrowserGuiTest, BeforeAnyEventTheDialogReportsNoSizeAndNoChoice)
{
    EXPECT_EQ(gui->getWidth(), 0);
    EXPECT_EQ(gui->getHeight(), 0);
    // A choice that was never made is reported as -1, the same value a click without a usable
    // index leaves behind.
    EXPECT_EQ(gui->getSelectedIndex(), -1);
    EXPECT_EQ(gui->getInputText(), "");
    EXPECT_EQ(gui->getSelectedText(), "");
    // The bytes are marked as sensitive even while there is no input yet.
    EXPECT_TRUE(gui->getInputBytes().isSensitive());
    EXPECT_NE(gui->getHelperThreadInvoker(), nullptr);
}

TEST_F(BrowserGuiTest, TheClipboardGetsTheKeptTextOnlyWhenCopied)
{
    gui->copyToClipboard();
    // ASSERT, because the following lines dereference the clipboard content and must not run
    // without it.
    ASSERT_TRUE(dialogs->clipboard());
    // With no text set, copying still places a single terminating NUL. The string is built by
    // count because a literal "\0" would give an empty one.
    EXPECT_EQ(dialogs->clipboard()->second, std::string(1, '\0'));

    gui->setClipboardText("line 1\nline 2");
    EXPECT_TRUE(stream->written.empty());
    gui->copyToClipboard();
    // The line feed becomes CR LF and a NUL is appended, so the 13 characters set above arrive as
    // 15. Adding '\0' as a char keeps it in the expected string.
    EXPECT_EQ(dialogs->clipboard()->second, std::string("line 1\r\nline 2") + '\0');
    EXPECT_TRUE(stream->written.empty());
}

TEST_F(BrowserGuiTest, AClickStoresTheTypedTextAndRunsTheButtonsStep)
{
    showButtons(ButtonType::Next, ButtonType::Cancel, std::nullopt);
    takeSent();
    std::string seen;
    // Starts at 0 so that the -1 expected below proves that the step really read the index.
    int seenIndex = 0;
    // Reads the input from inside the step, which shows that the click's values are stored before
    // the step runs and not after it.
    steps->onFirst = [&] {
        seen = gui->getInputText();
        seenIndex = gui->getSelectedIndex();
    };
    click(json(R"({"buttonName":"button1","editBoxText":"4711"})"));
    EXPECT_EQ(steps->calls, std::vector<std::string>{"first"});
    EXPECT_EQ(seen, "4711");
    EXPECT_EQ(seenIndex, -1);
    const SecurityApi::ByteArray bytes = gui->getInputBytes();
    EXPECT_TRUE(bytes.isSensitive());
    EXPECT_EQ(bytes.toStdString(), "4711");

    // A click without a text leaves none; the list's values are kept.
    click(json(R"({"buttonName":"button2","comboBoxText":"Anna","comboBoxIndex":1})"));
    EXPECT_EQ(gui->getInputText(), "");
    EXPECT_EQ(gui->getSelectedText(), "Anna");
    EXPECT_EQ(gui->getSelectedIndex(), 1);
    // The extra parentheses keep the preprocessor from taking the comma in the list as a separator
    // of macro arguments.
    EXPECT_EQ(steps->calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(BrowserGuiTest, AClickWithoutAStepOrWithAnUnknownButtonOnlyStoresItsValues)
{
    // Called directly to leave the third position without a step, which the fixture's helper would
    // fill.
    gui->showPage(GuiString("x"), 0, GuiString(), std::nullopt, std::nullopt, std::nullopt,
                  GuiString(), nullptr, ButtonType::Next, steps->step(&Steps::first),
                  ButtonType::Cancel, steps->step(&Steps::second), std::nullopt,
                  GuiButtonCallbackPtr(), 0, 0);
    takeSent();
    // JSON fragments, hence the quotation marks inside: a position without a step, a position that
    // does not exist, a name in the wrong case, and a number instead of a string.
    const std::vector<std::string> names = {R"("button3")", R"("button4")", R"("Button1")", "7"};
    for (const std::string& name : names) {
        click(json(R"({"buttonName":)" + name + R"(,"editBoxText":"abc","comboBoxIndex":2})"));
        EXPECT_EQ(gui->getInputText(), "abc");
        EXPECT_EQ(gui->getSelectedIndex(), 2);
    }
    click(json(R"({"editBoxText":"def"})"));
    EXPECT_EQ(gui->getInputText(), "def");
    EXPECT_TRUE(steps->calls.empty());
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(BrowserGuiTest, AnInvisibleButtonsStepStillRunsWhenItsPositionIsClicked)
{
    // The second position gets a step but no button type. Visibility affects only the description
    // sent to the extension, not which step a click finds.
    gui->showPage(GuiString("x"), 0, GuiString(), std::nullopt, std::nullopt, std::nullopt,
                  GuiString(), nullptr, ButtonType::Next, steps->step(&Steps::first), std::nullopt,
                  steps->step(&Steps::second), std::nullopt, GuiButtonCallbackPtr(), 0, 0);
    EXPECT_EQ(controls()["button2"]["visible"], false);
    click(json(R"({"buttonName":"button2"})"));
    EXPECT_EQ(steps->calls, std::vector<std::string>{"second"});
}

TEST_F(BrowserGuiTest, TheSizeComesFromTheGuiStatusOfEveryEvent)
{
    struct Case {
        std::string guiStatus;
        int width;
        int height;
    };
    // The rows build on each other, since a value that is not accepted leaves the last size in
    // place. 450.0 is taken because it is a whole number, 451.5 is not. 2147483648 is one more
    // than a 32-bit int can hold, so the height stays 300, while -2147483648 just fits. It is
    // written as a difference because the literal 2147483648 is no int.
    const std::vector<Case> cases = {
        {R"({"width":400,"height":300})", 400, 300},
        {R"({"width":"500","height":true})", 400, 300},
        {R"({"width":450.0,"height":2147483648})", 450, 300},
        {R"({"width":451.5,"height":-2147483648})", 450, -2147483647 - 1},
        {R"({})", 450, -2147483647 - 1},
        {"null", 450, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guiStatus);
        // An event name with no meaning to the dialog and no data still updates the size.
        gui->handleEvent("someEvent", Json::Value(), json(c.guiStatus));
        EXPECT_EQ(gui->getWidth(), c.width);
        EXPECT_EQ(gui->getHeight(), c.height);
    }
    EXPECT_TRUE(stream->written.empty());
}

TEST_F(BrowserGuiTest, AComboBoxIndexThatIsNoInt32CountsAsNone)
{
    // The loop variable is a std::string so that it can be joined to the literals below. The third
    // text is a JSON string that reads as 1 and is still not accepted as a number.
    for (const std::string index : {"2147483648", "1.5", "\"1\"", "null"}) {
        SCOPED_TRACE(index);
        // Sets a valid index first. The -1 afterwards shows that a bad index resets the choice,
        // unlike a bad width or height, which keeps the former value.
        click(json(R"({"comboBoxIndex":3})"));
        click(json(R"({"comboBoxIndex":)" + index + "}"));
        EXPECT_EQ(gui->getSelectedIndex(), -1);
    }
}

TEST_F(BrowserGuiTest, AFailingStepGoesToTheExceptionHandlerWhileItIsCurrent)
{
    class Handler : public SecurityApi::HeapObject {
    public:
        std::vector<std::string> seen;
        void handle()
        {
            try {
                // Rethrows the exception being handled to learn its type. This works only while
                // the dialog is still inside its catch block; with no current exception, a bare
                // throw ends the program through std::terminate.
                throw;
            } catch (const SecurityApi::BaseException& e) {
                seen.push_back(std::string(e.getName()) + ": " + e.getMessage());
            } catch (const std::exception&) {
                seen.push_back("other");
            }
        }
    };
    const auto handler = makeHeapObject<Handler>();
    steps->onFirst = [] { throw SecurityApi::UserBreakException("user break", __LINE__, "test"); };
    showButtons(ButtonType::Next, std::nullopt, std::nullopt);

    // Without a handler the failure reaches the caller.
    EXPECT_THROW(click(json(R"({"buttonName":"button1"})")), SecurityApi::UserBreakException);

    // From here on, failures inside handleEvent() go to the handler and no longer to the caller.
    // The failure above came earlier and is not in the handler's list.
    gui->setExceptionHandler(
        SecurityApi::makeCallback<Handler, SecurityApi::NullType>(handler.get(), &Handler::handle));
    EXPECT_NO_THROW(click(json(R"({"buttonName":"button1"})")));
    // Values of the wrong JSON type fail as well, before any step runs.
    EXPECT_NO_THROW(click(json(R"({"buttonName":{"a":1}})")));
    EXPECT_NO_THROW(click(json(R"({"editBoxText":[1]})")));
    EXPECT_NO_THROW(gui->handleEvent("other", Json::Value(), json("[1]")));
    EXPECT_NO_THROW(click(json("[1]")));
    // One entry for each of the five calls made since the handler was set: the step's own
    // exception with name and message, then four failures on JSON values of an unsuitable type.
    EXPECT_EQ(handler->seen, (std::vector<std::string>{"UserBreakException: user break", "other",
                                                       "other", "other", "other"}));
}

TEST_F(BrowserGuiTest, AStepThatHandsOverTheNextOneRunsItInsideItsOwnCall)
{
    // The nested call has to finish before it returns. If the second step were queued instead,
    // "first done" would come before "second" in the record.
    steps->onFirst = [this] {
        gui->invokeAction(steps->step(&Steps::second));
        steps->calls.push_back("first done");
    };
    gui->invokeAction(steps->step(&Steps::first));
    EXPECT_EQ(steps->calls, (std::vector<std::string>{"first", "second", "first done"}));

    // An empty step runs nothing.
    gui->invokeAction(GuiButtonCallbackPtr());
    // Still the three entries from above.
    EXPECT_EQ(steps->calls.size(), 3u);
}

TEST_F(BrowserGuiTest, AStepThatReplacesThePageRunsToItsEnd)
{
    // Replaces the page, and with it the stored callbacks, while one of them is still running. The
    // running call has to survive that replacement.
    steps->onFirst = [this] { showButtons(ButtonType::Ok, std::nullopt, std::nullopt); };
    showButtons(ButtonType::Next, ButtonType::Cancel, std::nullopt);
    click(json(R"({"buttonName":"button1"})"));
    click(json(R"({"buttonName":"button2"})"));
    // The second click acts on the page the first step left, whose second
    // position holds the step of that page.
    EXPECT_EQ(steps->calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(BrowserGuiTest, AFileChoiceDisablesTheButtonsAndEnablesThoseWithSteps)
{
    gui->showPage(GuiString("x"), 0, GuiString(), std::nullopt, std::nullopt, std::nullopt,
                  GuiString(), nullptr, ButtonType::Browse, steps->step(&Steps::first),
                  ButtonType::Cancel, steps->step(&Steps::second), std::nullopt,
                  GuiButtonCallbackPtr(), 0, 0);
    takeSent();

    // Queued before the call, because selectFileName() returns only once the scripted dialog has
    // answered. The UTF-16 path comes back as UTF-8.
    dialogs->answerFile(u"/home/anna/key.rdh");
    EXPECT_EQ(gui->selectFileName("", "All files", "*.rdh", "Key files", true, ""),
              "/home/anna/key.rdh");
    std::vector<Json::Value> sent = takeSent();
    ASSERT_EQ(sent.size(), 2u);
    // The first event disables all three positions, including the third, which has no step. The
    // second one names only the positions with a step, so button3 does not appear in it.
    EXPECT_EQ(
        compact(sent[0]["eventData"]),
        R"({"button1":{"enable":false},"button2":{"enable":false},"button3":{"enable":false}})");
    EXPECT_EQ(compact(sent[1]["eventData"]),
              R"({"button1":{"enable":true},"button2":{"enable":true}})");

    dialogs->answerFileCancelled();
    // Cancelling gives an empty name and no exception, and the buttons are disabled and enabled
    // again just as after a choice.
    EXPECT_EQ(gui->selectFileName("", "", "*.rdh", "Key files", true, ""), "");
    EXPECT_EQ(takeSent().size(), 2u);
}

TEST_F(BrowserGuiTest, WithoutStepsTheButtonsStayDisabledAfterAModalRun)
{
    // This first page has a step at each position. The page that replaces it has none, so enabling
    // a button afterwards would mean that steps of the former page were still in use.
    showButtons(std::nullopt, std::nullopt, std::nullopt);
    gui->showPage(GuiString("x"), 0, GuiString(), std::nullopt, std::nullopt, std::nullopt,
                  GuiString(), nullptr, std::nullopt, GuiButtonCallbackPtr(), std::nullopt,
                  GuiButtonCallbackPtr(), std::nullopt, GuiButtonCallbackPtr(), 0, 0);
    takeSent();
    dialogs->answerFileCancelled();
    EXPECT_EQ(gui->selectFileName("", "", "*", "All", true, ""), "");
    EXPECT_EQ(takeSent().size(), 1u); // only the disabling
}

TEST_F(BrowserGuiTest, AFailingFileChoiceRaisesItsErrorAndRestoresTheButtons)
{
    showButtons(ButtonType::Browse, std::nullopt, std::nullopt);
    takeSent();
    // Both queued answers are failures, so the result is an error whether the dialog is opened
    // once or twice.
    dialogs->answerFileError(Platform::DialogErrorFailure);
    dialogs->answerFileError(Platform::DialogErrorFailure);
    EXPECT_THROW(gui->selectFileName("/tmp/a", "", "*", "All", true, ""),
                 SecurityApi::SimpleException);
    const std::vector<Json::Value> sent = takeSent();
    // The enabling event is sent although the call ends with an exception; otherwise the page
    // would stay locked after a failed choice.
    ASSERT_EQ(sent.size(), 2u);
    // Every position with a step, shown or not.
    EXPECT_EQ(compact(sent[1]["eventData"]),
              R"({"button1":{"enable":true},"button2":{"enable":true},"button3":{"enable":true}})");
}

TEST_F(BrowserGuiTest, ACancelledCertificateChoiceIsAUserBreak)
{
    ZsTest::TempDir data;
    // Points the data directory at an empty temporary one, so that the test does not depend on the
    // user's own files. Declared after the directory, it is destroyed before it.
    ZsTest::ScopedEnvironment dataHome("XDG_DATA_HOME", data.path().string());
    showButtons(ButtonType::Next, std::nullopt, std::nullopt);
    takeSent();
    dialogs->answerCertificateCancelled();
    // A try block instead of EXPECT_THROW, because the message is checked too. FAIL() leaves the
    // test if nothing was thrown.
    try {
        gui->selectCertificate();
        FAIL() << "no exception";
    } catch (const SecurityApi::UserBreakException& e) {
        EXPECT_EQ(e.getMessage(), "user cancelled WinCertSelectionOperation");
    }
    const std::vector<Json::Value> sent = takeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["eventData"]["button1"]["enable"], false);
    EXPECT_EQ(sent[1]["eventData"]["button1"]["enable"], true);
}

TEST_F(BrowserGuiTest, APrintJobRunsModallyAndItsCancelReachesThePrinter)
{
    showButtons(ButtonType::Print, std::nullopt, std::nullopt);
    takeSent();
    const HeapObjectPtr<Printer> printer = gui->createPrinter();
    printer->startDocument("INI letter");
    // The returned rectangle is where printText() places its text, so a page has to be started
    // before anything is printed on it.
    Printing::Rect cursor = printer->newPage();
    printer->printText("Hello", cursor, 1.0f, 0, 10, 0);
    dialogs->answerPrinterCancelled();
    // The cancel takes effect here, when the finished document is sent to the printer, and reaches
    // the caller as a user break.
    EXPECT_THROW(printer->print(), SecurityApi::UserBreakException);
    const std::vector<Json::Value> sent = takeSent();
    // Two events for the whole job, one disabling and one enabling the buttons; preparing the
    // document adds no others.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["eventData"]["button1"]["enable"], false);
    EXPECT_EQ(sent[1]["eventData"]["button1"]["enable"], true);
}

} // namespace
