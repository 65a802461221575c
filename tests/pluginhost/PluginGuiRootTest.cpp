/*
 * Checks how PluginGuiRoot lays out a page, answers keys and the mouse, and shows status texts.
 * The fixture makes a root on a core, a test hands it a Page through buildPage, sends input and
 * reads the controls back. A pressed button does not run its action: the root holds it until
 * takeClickedAction fetches it, and the test invokes it, so that Steps records what ran. Time in
 * the animation tests moves only where a test advances the rig.
 */
#include "DrawnDialog/PluginGuiRoot.h"
#include "DrawnDialog/GuiMessageSetter.h"

#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "DrawnFixture.h"
#include "support/RecordingLogger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// Needs no lock: the tests invoke the actions themselves, directly after taking them from the
// root.
class Steps : public SecurityApi::HeapObject {
public:
    std::vector<std::string> ran;
    void ok() { ran.push_back("ok"); }
    void cancel() { ran.push_back("cancel"); }
    void info() { ran.push_back("info"); }
};

class PluginGuiRootTest : public ZsTest::DrawnFixture {
protected:
    void SetUp() override { makeRoot({}); }

    // Button order and adjust flag go into the root's constructor, so a test that wants others
    // calls this again and gets a new root. steps_ and logger_ stay, and what they recorded before
    // is kept.
    void makeRoot(const std::vector<std::pair<std::string, std::string>>& parameters,
                  const std::string& buttonOrder = "", bool adjust = false)
    {
        // The old root was built on core_, so it is let go before makeCore runs.
        pageRoot_ = nullptr;
        makeCore(parameters);
        pageRoot_ = makeHeapObject<PluginGuiRoot>(core_, ButtonOrder::fromParameter(buttonOrder),
                                                  adjust, nullptr);
        pageRoot_->setLogger(logger_);
        pageRoot_->setBounds(0, 0, 480, 300);
        // The key tests rely on this: the root has the focus before any page is built.
        pageRoot_->setFocused(true);
    }
    void TearDown() override
    {
        // Same order as in makeRoot: first the root, then what the base fixture holds.
        pageRoot_ = nullptr;
        DrawnFixture::TearDown();
    }

    // A page with a message and buttons of the given types (Ok, Cancel,
    // Info for the three entries), the second entry's action as asked.
    PluginGuiRoot::Page page(int buttons, bool secondHasAction = true)
    {
        PluginGuiRoot::Page p;
        p.message = GuiString("Please choose.");
        // The third entry has type Back, yet its action records "info" and the order strings below
        // place it by the word INFO.
        const ButtonType types[3] = {ButtonType::Ok, ButtonType::Cancel, ButtonType::Back};
        GuiButtonCallbackPtr actions[3] = {
            TemplateGuiButtonCallback<Steps>::create(steps_.get(), &Steps::ok),
            secondHasAction ? TemplateGuiButtonCallback<Steps>::create(steps_.get(), &Steps::cancel)
                            : GuiButtonCallbackPtr(),
            TemplateGuiButtonCallback<Steps>::create(steps_.get(), &Steps::info)};
        // Entries from the given count on keep the defaults of Page, with neither type nor action
        // set here.
        for (int i = 0; i < buttons; ++i) {
            p.buttonTypes[i] = types[i];
            p.buttonActions[i] = actions[i];
        }
        return p;
    }

    // Clicks the middle of a button where it stands now, so the page must have been built. The
    // button needs an action, as the result is invoked without a check.
    void clickAndRun(int32_t number)
    {
        const HeapObjectPtr<GuiButton> button = pageRoot_->getButton(number);
        const int32_t x = button->getX() + button->getWidth() / 2;
        const int32_t y = button->getY() + button->getHeight() / 2;
        pageRoot_->mouseMoved(x, y);
        pageRoot_->mousePressed(x, y, 1);
        pageRoot_->mouseReleased(x, y, 1);
        // Taking the action also empties the root's slot, so the next click starts with nothing
        // left over.
        pageRoot_->takeClickedAction().invoke();
    }

    HeapObjectPtr<Steps> steps_ = makeHeapObject<Steps>();
    HeapObjectPtr<ZsTest::RecordingLogger> logger_ = makeHeapObject<ZsTest::RecordingLogger>();
    HeapObjectPtr<PluginGuiRoot> pageRoot_;
};

// One button order with its outcome. The numbers marked, second and third tell on which button,
// counted from the left, the page's first, second and third entry lands. With 2, 1, 3 the first
// entry (ok) is on button 2 and the second (cancel) on button 1, so clicking 1, 2, 3 runs cancel,
// ok, info.
struct OrderCase {
    const char* name;
    const char* buttonOrder;
    int32_t arrangement;
    int32_t marked, second, third;
    // What a click on button 1, 2 and 3 runs.
    std::vector<std::string> clicks;
};

class PluginGuiRootOrder : public PluginGuiRootTest,
                           public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PluginGuiRootOrder, PutsThePageButtonsInTheirPlaces)
{
    const OrderCase& c = GetParam();
    makeRoot({}, c.buttonOrder);
    PluginGuiRoot::Page p = page(3);
    p.buttonArrangement = c.arrangement;
    pageRoot_->buildPage(p);
    EXPECT_EQ(pageRoot_->getMarkedButton(), c.marked);
    EXPECT_EQ(pageRoot_->getSecondButton(), c.second);
    EXPECT_EQ(pageRoot_->getThirdButton(), c.third);
    EXPECT_TRUE(pageRoot_->getButton(c.marked)->getDefaultFlag());
    // All three clicks go to one and the same page; a click neither rebuilds it nor moves its
    // buttons.
    for (int32_t k = 1; k <= 3; ++k) {
        clickAndRun(k);
    }
    EXPECT_EQ(steps_->ran, c.clicks);
    // Buttons stand from the right: 3 at the right edge, 1 leftmost.
    EXPECT_LT(pageRoot_->getButton(1)->getX(), pageRoot_->getButton(2)->getX());
    EXPECT_LT(pageRoot_->getButton(2)->getX(), pageRoot_->getButton(3)->getX());
}

// In InfoFirst the words INFO, OK, CANCEL give buttons 1, 2, 3, so the entries Ok, Cancel, Back
// land on 2, 3, 1. In DefaultTwoOk arrangement 1 swaps the places of the last two entries: cancel
// moves to button 3 and info to button 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PluginGuiRootOrder,
    ::testing::Values(
        OrderCase{"Default", "", 0, 1, 2, 3, {"ok", "cancel", "info"}},
        OrderCase{"DefaultTwoOk", "", 1, 1, 3, 2, {"ok", "info", "cancel"}},
        OrderCase{"CancelFirst", "CANCEL,OK,INFO", 0, 2, 1, 3, {"cancel", "ok", "info"}},
        // Entries CANCEL, OK1, OK2, INFO; the third button takes OK2.
        OrderCase{"CancelFirstTwoOk", "CANCEL,OK,INFO", 1, 2, 1, 3, {"cancel", "ok", "info"}},
        OrderCase{"InfoFirst", "INFO,OK,CANCEL", 0, 2, 3, 1, {"info", "ok", "cancel"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PluginGuiRootTest, APageOfTwoButtonsHidesTheThird)
{
    pageRoot_->buildPage(page(2));
    EXPECT_FALSE(pageRoot_->getButton(1)->getHiddenFlag());
    EXPECT_FALSE(pageRoot_->getButton(2)->getHiddenFlag());
    EXPECT_TRUE(pageRoot_->getButton(3)->getHiddenFlag());
    EXPECT_EQ(pageRoot_->getMarkedButton(), 1);
    // The page gives only a button type, so the caption is derived from ButtonType::Cancel.
    EXPECT_EQ(pageRoot_->getButton(2)->getCaption(), "Cancel");
}

TEST_F(PluginGuiRootTest, EscapePressesTheSecondButtonAndLogsTheClickEvenWithoutAction)
{
    pageRoot_->buildPage(page(2, false));
    EXPECT_TRUE(pageRoot_->handleKey(GuiKeyEvent{GuiKeyCode::Escape, ""}));
    // The key counted as used although the button has nothing to run; the click still leaves its
    // line in the log.
    EXPECT_FALSE(pageRoot_->takeClickedAction());
    EXPECT_TRUE(logger_->anyLineContains("Button2 clicked: (Cancel): Cancel"));

    pageRoot_->buildPage(page(2, true));
    pageRoot_->handleKey(GuiKeyEvent{GuiKeyCode::Escape, ""});
    pageRoot_->takeClickedAction().invoke();
    EXPECT_EQ(steps_->ran, (std::vector<std::string>{"cancel"}));
    // Taken once.
    EXPECT_FALSE(pageRoot_->takeClickedAction());
}

TEST_F(PluginGuiRootTest, EnterAndSpaceRunTheMarkedButton)
{
    pageRoot_->buildPage(page(2));
    pageRoot_->activate();
    pageRoot_->takeClickedAction().invoke();
    // A space comes as typed text. This page has no input field to take it, so it presses the
    // marked button.
    EXPECT_TRUE(pageRoot_->handleKey(GuiKeyEvent{GuiKeyCode::Text, " "}));
    pageRoot_->takeClickedAction().invoke();
    EXPECT_EQ(steps_->ran, (std::vector<std::string>{"ok", "ok"}));
    // focusButton marks the second button: Enter then presses it.
    pageRoot_->focusButtonNumber(pageRoot_->getSecondButton());
    pageRoot_->activate();
    pageRoot_->takeClickedAction().invoke();
    EXPECT_EQ(steps_->ran.back(), "cancel");
}

// The text is what getInputText gives once the page, which offers "given text", is built.
struct FieldCase {
    const char* name;
    InputFieldKind kind;
    bool masked;
    const char* text;
};

class PluginGuiRootField : public PluginGuiRootTest,
                           public ::testing::WithParamInterface<FieldCase> {};

// A Clear field takes over the page's input text, while a Pin field is masked and starts empty
// whatever the page offers. With a field on the page the status message is left out and the label
// shows another text.
TEST_P(PluginGuiRootField, FillsTheInputFieldByItsKind)
{
    const FieldCase& c = GetParam();
    PluginGuiRoot::Page p = page(2);
    p.inputField = makePinField(MsgParams(), MsgParams(), c.kind);
    p.inputText = GuiString("given text");
    p.statusMessage = GuiString("status is not shown with a field");
    pageRoot_->buildPage(p);
    const GuiInputFieldContent& content = *pageRoot_->getInputField().getContent();
    EXPECT_FALSE(pageRoot_->getInputField().getHiddenFlag());
    EXPECT_EQ(content.isMasked(), c.masked);
    EXPECT_EQ(pageRoot_->getInputText(), c.text);
    EXPECT_TRUE(pageRoot_->getInputField().isFocused());
    EXPECT_FALSE(pageRoot_->getLabel().getHiddenFlag());
    EXPECT_NE(pageRoot_->getLabelText(), "status is not shown with a field");
    // The field stands between the label and the buttons.
    EXPECT_GT(pageRoot_->getInputField().getX(), pageRoot_->getLabel().getX());
    EXPECT_LT(pageRoot_->getInputField().getX() + pageRoot_->getInputField().getWidth(),
              pageRoot_->getButton(1)->getX());
}

INSTANTIATE_TEST_SUITE_P(Cases, PluginGuiRootField,
                         ::testing::Values(FieldCase{"Clear", InputFieldKind::Clear, false,
                                                     "given text"},
                                           FieldCase{"Secret", InputFieldKind::Pin, true, ""}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PluginGuiRootTest, AStatusTextWithoutFieldStretchesTheLabelToTheButtons)
{
    PluginGuiRoot::Page p = page(1);
    p.statusMessage = GuiString("Reading card");
    pageRoot_->buildPage(p);
    const GuiLabel& label = pageRoot_->getLabel();
    EXPECT_EQ(pageRoot_->getLabelText(), "Reading card");
    EXPECT_FALSE(label.getHiddenFlag());
    EXPECT_GT(label.getX(), 0);
    // The gap left of the label equals the gap between its right end and the button. With a left
    // edge of 10 and a button at 380, for example, the width must be 360.
    EXPECT_EQ(label.getX() + label.getWidth() + label.getX(), pageRoot_->getButton(1)->getX());
}

TEST_F(PluginGuiRootTest, AShortMessageMovesTheControlRowUpWithAdjustControls)
{
    pageRoot_->buildPage(page(1));
    // Read before makeRoot replaces the root; it is the height of the row without adjusting.
    const int32_t bottomRow = pageRoot_->getButton(1)->getY();
    makeRoot({}, "", true);
    pageRoot_->buildPage(page(1));
    const GuiScrollableText& text = pageRoot_->getMessageText();
    EXPECT_LT(pageRoot_->getButton(1)->getY(), bottomRow);
    // The row may rise only as far as the lower edge of the message text.
    EXPECT_GE(pageRoot_->getButton(1)->getY(), text.getY() + text.getHeight());
}

TEST_F(PluginGuiRootTest, TheStatusAnimationGrowsOnTheTimerAndStopsWithTheNextPage)
{
    PluginGuiRoot::Page p = page(1);
    p.statusMessage = GuiString("Wait");
    pageRoot_->buildPage(p);
    pageRoot_->showStatusMessage(GuiString("Signing"), '.', 500);
    rig_->pump();
    // Showing the message does not touch the label yet; the page's own text stays until the first
    // tick. Each tick then adds one character, here after 500 and 1000 ms.
    EXPECT_EQ(pageRoot_->getLabel().getText(), "Wait");
    rig_->advance(500);
    EXPECT_EQ(pageRoot_->getLabel().getText(), "Signing.");
    rig_->advance(500);
    EXPECT_EQ(pageRoot_->getLabel().getText(), "Signing..");

    p.statusMessage = GuiString("Done");
    pageRoot_->buildPage(p);
    // Two intervals of the old animation pass; a timer still running would have written over
    // "Done".
    rig_->advance(1000);
    EXPECT_EQ(pageRoot_->getLabel().getText(), "Done");
}

TEST_F(PluginGuiRootTest, TheAnimationStartsAgainFromTheBareTextWhenTheLabelIsFull)
{
    PluginGuiRoot::Page p = page(1);
    p.statusMessage = GuiString("W");
    pageRoot_->buildPage(p);
    pageRoot_->showStatusMessage(GuiString("W"), '.', 100);
    rig_->pump();
    std::vector<size_t> lengths;
    // The bound ends the loop if the text never goes back to one character; the assertion after it
    // then fails.
    for (int i = 0; i < 400; ++i) {
        rig_->advance(100);
        lengths.push_back(pageRoot_->getLabel().getText().size());
        if (lengths.back() == 1) {
            break;
        }
    }
    ASSERT_EQ(lengths.back(), 1u);
    // Also keeps the index size() - 2 below within the vector.
    ASSERT_GT(lengths.size(), 2u);
    EXPECT_EQ(lengths[0], 2u);
    // The tick before the reset made the text as wide as the label.
    EXPECT_EQ(lengths[lengths.size() - 2], lengths.size());
}

TEST_F(PluginGuiRootTest, TheMessageSetterFillsItsLabelAndTellsWhenTheTextFillsIt)
{
    const auto label = makeHeapObject<GuiLabel>(core_);
    // The width of 60 has room for "a" but not for the longer text.
    label->setBounds(0, 0, 60, 20);
    GuiMessageSetter setter(label);
    setter.set(GuiString("a"));
    EXPECT_EQ(label->getText(), "a");
    EXPECT_FALSE(setter.isFull());
    setter.set(GuiString("a much longer text"));
    EXPECT_TRUE(setter.isFull());
    setter.set(GuiString());
    EXPECT_EQ(label->getText(), "");
}

TEST_F(PluginGuiRootTest, AnUnusedUpKeyScrollsTheTextUnderTheMouse)
{
    PluginGuiRoot::Page p = page(1);
    std::string longText;
    // Eighty lines are more than the text area of a root 300 high can show, so there is something
    // to scroll.
    for (int i = 0; i < 80; ++i) {
        longText += "line " + std::to_string(i) + "\n";
    }
    p.message = GuiString(longText);
    pageRoot_->buildPage(p);
    GuiScrollableText& text = pageRoot_->getMessageText();
    // The key goes to the text because the mouse is over it; no click or focus on the text is
    // needed.
    pageRoot_->mouseMoved(text.getX() + 10, text.getY() + 10);
    EXPECT_TRUE(pageRoot_->handleKey(GuiKeyEvent{GuiKeyCode::Down, ""}));
    EXPECT_GT(text.getTextView().getScrollOffset(), 0);
    EXPECT_TRUE(pageRoot_->handleKey(GuiKeyEvent{GuiKeyCode::Up, ""}));
    EXPECT_EQ(text.getTextView().getScrollOffset(), 0);
    // Home is not used for scrolling and is reported as unhandled.
    EXPECT_FALSE(pageRoot_->handleKey(GuiKeyEvent{GuiKeyCode::Home, ""}));
}

TEST_F(PluginGuiRootTest, DisabledButtonsComeBackEnabledOnTheNextPage)
{
    pageRoot_->buildPage(page(2));
    pageRoot_->disableButtonNumber(1);
    // There is no button 7: disabling it does nothing, and getButton gives a null pointer for it.
    pageRoot_->disableButtonNumber(7);
    EXPECT_TRUE(pageRoot_->getButton(1)->getDisabledFlag());
    pageRoot_->buildPage(page(2));
    EXPECT_FALSE(pageRoot_->getButton(1)->getDisabledFlag());
    EXPECT_FALSE(pageRoot_->getButton(7));
}

} // namespace
