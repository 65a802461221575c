/*
 * Sends mouse presses, moves, releases and keys to the root element and checks how the push and
 * arrow buttons below it react: click counts, pressed state, focus, size and painted pixels. The
 * fixture supplies root_, the painting helpers and the simulated clock in rig_. A test usually
 * builds a button through button(), whose callback adds to a local counter, then feeds events in
 * root coordinates and compares the counter. The tests for shaped buttons and for the default
 * frame first swap in their own look with makeCore().
 */
#include "DrawnDialog/GuiButton.h"
#include "DrawnDialog/GuiArrowButton.h"

#include "DrawnFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::NullType;

namespace {

class Buttons : public ZsTest::DrawnFixture {
protected:
    // A callback that counts its calls.
    GuiButton::ClickAction counter(int32_t& clicks)
    {
        // The lambda keeps a reference to the caller's variable, so the variable must outlive
        // every event that can still reach the button. The tests therefore declare the counter
        // before the button.
        return GuiButton::ClickAction(
            new SecurityApi::FunctionCallback<NullType>([&clicks](NullType) { ++clicks; }));
    }

    HeapObjectPtr<GuiButton> button(int32_t& clicks)
    {
        // The button covers x 20 to 100 and y 20 to 44 of the root, so the tests press at (30, 30)
        // to hit it and use (150, 150) as a point outside.
        const HeapObjectPtr<GuiButton> made = GuiButton::create(GuiElementRef(root_));
        made->setButtonType(ButtonType::Ok);
        made->setBounds(20, 20, 80, 24);
        made->setClickAction(counter(clicks));
        return made;
    }

    // Look parameters with the part images of OK buttons whose top left
    // pixel is transparent; with `focusedParts` also focused variants.
    void useShapedButtons(bool focusedParts)
    {
        std::vector<ZsTest::ZipEntry> entries;
        for (const char* prefix : {"", "Focused"}) {
            // The empty prefix stands for the plain parts and is added in both modes; the other
            // prefix is skipped unless focusedParts is set.
            if (*prefix != 0 && !focusedParts) {
                continue;
            }
            entries.push_back(ZsTest::buttonPart(prefix, "Left", "Ok",
                                                 ZsTest::pngFile(4, 20, 40, 60, 160, true)));
            entries.push_back(
                ZsTest::buttonPart(prefix, "Middle", "Ok", ZsTest::pngFile(8, 20, 40, 60, 160)));
            entries.push_back(
                ZsTest::buttonPart(prefix, "Right", "Ok", ZsTest::pngFile(4, 20, 40, 60, 160)));
        }
        // Call this before button(), so that the button is made with the new look. The parts are
        // 4, 8 and 4 pixels wide and 20 high.
        makeCore({{"PluginGui", ZsTest::lookArchive(entries)}});
    }
};

TEST_F(Buttons, APressAndAReleaseInsideClickOnceWhateverTheDragBetween)
{
    enum Step { PressIn, MoveOut, MoveIn, ReleaseIn, ReleaseOut };
    struct Case {
        std::vector<Step> steps;
        int32_t clicks;
        bool pressedAfterLastStep;
    };
    // The release position decides the click, while the pressed state follows the pointer. Leaving
    // with the button held clears the pressed state and coming back restores it, as the fourth
    // case shows. The last case releases outside without a move before it, so the release has to
    // check its own coordinates.
    const std::vector<Case> cases = {
        {{PressIn, ReleaseIn}, 1, false},
        {{PressIn, MoveOut, MoveIn, ReleaseIn}, 1, false},
        {{PressIn, MoveOut}, 0, false},
        {{PressIn, MoveOut, MoveIn}, 0, true},
        {{PressIn, MoveOut, ReleaseOut}, 0, false},
        {{PressIn, ReleaseOut}, 0, false},
    };
    for (const Case& c : cases) {
        // The previous button's callback refers to a counter that went out of scope with its
        // iteration. Removing that button first keeps new events away from it, and also drops the
        // one the fourth case leaves held down.
        root_->removeAllChildren();
        int32_t clicks = 0;
        const HeapObjectPtr<GuiButton> ok = button(clicks);
        root_->mouseMoved(30, 30);
        for (const Step step : c.steps) {
            switch (step) {
            case PressIn:
                root_->mousePressed(30, 30, 1);
                break;
            case MoveOut:
                root_->mouseMoved(150, 150);
                break;
            case MoveIn:
                root_->mouseMoved(31, 31);
                break;
            case ReleaseIn:
                root_->mouseReleased(31, 31, 1);
                break;
            case ReleaseOut:
                root_->mouseReleased(150, 150, 1);
                break;
            }
        }
        EXPECT_EQ(clicks, c.clicks) << c.steps.size();
        EXPECT_EQ(ok->isPressed(), c.pressedAfterLastStep) << c.steps.size();
    }
}

TEST_F(Buttons, ADisabledButtonIgnoresPressReleaseAndEnter)
{
    int32_t clicks = 0;
    const HeapObjectPtr<GuiButton> ok = button(clicks);
    ok->setDisabled(true);
    root_->mousePressed(30, 30, 1);
    EXPECT_FALSE(ok->isPressed());
    root_->mouseReleased(30, 30, 1);
    ok->activate();
    EXPECT_EQ(clicks, 0);
    // The same button clicks once it is enabled again, which proves that the zero above came from
    // the disabled state and not from a callback that was never connected.
    ok->setDisabled(false);
    ok->activate();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Buttons, AHeldButtonIsTheFocusAndTheDefaultOfItsContainer)
{
    int32_t clicks = 0;
    const HeapObjectPtr<GuiButton> ok = button(clicks);
    root_->setFocused(true);
    root_->mousePressed(30, 30, 1);
    EXPECT_TRUE(ok->isFocused());
    EXPECT_TRUE(ok->getDefaultFlag());
    // Activating the root reaches its default button, here the held one, and counts the first
    // click. The mouse is still down, so the release inside adds the second click and then gives
    // the focus back.
    root_->activate();
    EXPECT_EQ(clicks, 1);
    root_->mouseReleased(30, 30, 1);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(ok->isFocused());
}

TEST_F(Buttons, LeftAndRightOnAFocusedButtonMoveTheFocus)
{
    int32_t clicks = 0;
    const HeapObjectPtr<GuiButton> first = button(clicks);
    const HeapObjectPtr<GuiButton> second = button(clicks);
    second->setBounds(120, 20, 80, 24);
    GuiElement::linkTabOrder(*first, *second);
    root_->setFocused(true);
    first->takeFocus(true);
    struct Case {
        int32_t key;
        GuiButton* focused;
    };
    // The cases depend on their order, since each key starts from the focus the previous one left:
    // Right goes from first to second, Left back to first, and Tab and ShiftTab repeat the round
    // trip.
    for (const Case& c :
         {Case{GuiKeyCode::Right, second.get()}, Case{GuiKeyCode::Left, first.get()},
          Case{GuiKeyCode::Tab, second.get()}, Case{GuiKeyCode::ShiftTab, first.get()}}) {
        EXPECT_TRUE(root_->handleKey(GuiKeyEvent{c.key, {}})) << c.key;
        EXPECT_EQ(root_->getFocusChild().get(), c.focused) << c.key;
        EXPECT_TRUE(c.focused->getDefaultFlag()) << c.key;
    }
}

TEST_F(Buttons, TheStandardWidthTextWidensAtOnceAndAgainAtAZoom)
{
    int32_t clicks = 0;
    const HeapObjectPtr<GuiButton> ok = button(clicks);
    // A width of 10 is far too narrow for the text, so the next call has to widen the button by
    // itself, without a new setBounds().
    ok->setBounds(20, 20, 10, 24);
    ok->setStandardWidthText("Abbrechen und weiter");
    const int32_t standard = ok->getStandardWidth();
    EXPECT_EQ(ok->getWidth(), standard);
    EXPECT_GE(ok->getPreferredWidth(), standard);
    root_->setZoomFactor(2.0);
    // Text need not grow by exactly the zoom factor, so the check asks for more than one and a
    // half times the old width instead of double.
    EXPECT_GT(ok->getStandardWidth(), standard * 3 / 2);
    EXPECT_EQ(ok->getWidth(), ok->getStandardWidth());
}

TEST_F(Buttons, TheCaptionIsTheResolvedTextOfTheType)
{
    int32_t clicks = 0;
    const HeapObjectPtr<GuiButton> ok = button(clicks);
    EXPECT_FALSE(ok->getCaption().empty());
    std::string expected("(");
    expected.append(buttonTypeName(ButtonType::Ok)).append("): ").append(ok->getCaption());
    EXPECT_EQ(ok->describe(), expected);
    // Without a button type there is no name or caption to report, and the description is empty
    // rather than a pair of empty brackets.
    const HeapObjectPtr<GuiButton> plain = GuiButton::create(GuiElementRef(root_));
    EXPECT_EQ(plain->describe(), "");
}

TEST_F(Buttons, APressOnATransparentPixelOfAShapedButtonFallsThrough)
{
    useShapedButtons(false);
    int32_t clicks = 0;
    const HeapObjectPtr<GuiButton> ok = button(clicks);
    // The preferred size makes the button exactly as high as its part images, so button pixels and
    // image pixels line up and the transparent one lies at (0, 0) of the button.
    ok->setBounds(20, 20, ok->getPreferredWidth(), ok->getPreferredHeight());
    ASSERT_EQ(ok->getHeight(), 20);
    paint();
    struct Case {
        int32_t x;
        int32_t y;
        bool hits;
    };
    // Points are in root coordinates and lose 20 for the button's own: (20, 20) becomes the
    // transparent (0, 0), its neighbours (1, 0) and (0, 1) are opaque, and (18, 30) becomes (-2,
    // 10), left of the button. Three points hit, hence three clicks at the end.
    for (const Case& c : {Case{20, 20, false}, Case{21, 20, true}, Case{20, 21, true},
                          Case{25, 30, true}, Case{18, 30, false}}) {
        EXPECT_EQ(ok->containsPoint(c.x - 20, c.y - 20), c.hits) << c.x << "," << c.y;
        root_->mousePressed(c.x, c.y, 1);
        EXPECT_EQ(ok->isPressed(), c.hits) << c.x << "," << c.y;
        root_->mouseReleased(c.x, c.y, 1);
    }
    EXPECT_EQ(clicks, 3);
}

TEST_F(Buttons, TheDefaultFrameShowsUnlessTheFoundPartsAreAFocusedVariant)
{
    struct Case {
        bool images;
        bool focusedParts;
        bool frame;
    };
    for (const Case& c :
         {Case{false, false, true}, Case{true, false, true}, Case{true, true, false}}) {
        if (c.images) {
            useShapedButtons(c.focusedParts);
        } else {
            makeCore({});
        }
        int32_t clicks = 0;
        const HeapObjectPtr<GuiButton> ok = button(clicks);
        ok->setBounds(20, 20, ok->getPreferredWidth(), ok->getPreferredHeight());
        root_->setFocused(true);
        ok->takeFocus(true);
        // The third case expects no frame. This check makes sure that the focused images are the
        // cause, and not a button that failed to become the default.
        ASSERT_TRUE(ok->getDefaultFlag());
        // The counted strip is one pixel wide at x = 20 - 2 and runs from two pixels above the
        // button to two below it, hence the height plus 4.
        paint();
        // The frame lies two pixels outside the bounds, in the dark edge.
        EXPECT_EQ(count(GuiColourId::DarkEdge, 18, 18, 1, ok->getHeight() + 4) > 0, c.frame)
            << c.images << c.focusedParts;
    }
}

class ArrowButtons : public Buttons {};

TEST_F(ArrowButtons, AHeldArrowClicksAfter200MsThenEvery40MsAndOnceAtTheReleaseInside)
{
    struct Case {
        uint64_t heldMs;
        bool releaseInside;
        int32_t clicksBeforeRelease;
        int32_t clicks;
    };
    // Clicks before the release are none below 200 ms, then 1 + (held - 200) / 40 rounded down:
    // 239 gives 1, 240 gives 2 and 400 gives 6. A release inside adds one more, a release outside
    // none.
    for (const Case& c : {Case{100, true, 0, 1}, Case{199, true, 0, 1}, Case{200, true, 1, 2},
                          Case{239, true, 1, 2}, Case{240, true, 2, 3}, Case{400, true, 6, 7},
                          Case{400, false, 6, 6}}) {
        root_->removeAllChildren();
        int32_t clicks = 0;
        const HeapObjectPtr<GuiArrowButton> arrow = GuiArrowButton::create(GuiElementRef(root_));
        arrow->setDirection(GuiArrowButton::Up);
        arrow->setBounds(10, 10, 15, 15);
        arrow->setClickAction(counter(clicks));
        root_->mouseMoved(12, 12);
        root_->mousePressed(12, 12, 1);
        // The window thread arms the timer when it next runs its queue.
        rig_->pump();
        rig_->advanceInSteps(c.heldMs, 1);
        EXPECT_EQ(clicks, c.clicksBeforeRelease) << c.heldMs;
        if (c.releaseInside) {
            root_->mouseReleased(12, 12, 1);
        } else {
            root_->mouseMoved(100, 100);
            root_->mouseReleased(100, 100, 1);
        }
        // Another 200 ms pass after the release, enough for a timer left running to click again,
        // so an unchanged counter shows that the repeat has stopped.
        rig_->advanceInSteps(200, 10);
        EXPECT_EQ(clicks, c.clicks) << c.heldMs << c.releaseInside;
    }
}

TEST_F(ArrowButtons, AnArrowThatWouldReachTheLastRowIsMadeSmaller)
{
    struct Case {
        int32_t direction;
        int32_t width;
        int32_t height;
        bool pressed;
        std::vector<GuiArrowButton::ArrowShape> shapes;
    };
    using Shape = GuiArrowButton::ArrowShape;
    using D = GuiDrawer::Direction;
    // A single arrow takes 0.7 of the box and is centred: 15 gives 10.5 by 5.25 at (2.25, 4.875),
    // and pressing shifts it by one pixel both ways. In the 20 by 8 box a 14 by 7 arrow at y = 0.5
    // would end at 7.5, inside the last row, so it becomes 12 by 6 and keeps its y. The double
    // arrow stacks two of 11.2 by 5.6 with a gap of 2, leaving 3.4 above and below.
    const std::vector<Case> cases = {
        {GuiArrowButton::Up, 20, 8, false, {Shape{D::Up, 4, 0.5, 12, 6}}},
        {GuiArrowButton::Up, 15, 15, false, {Shape{D::Up, 2.25, 4.875, 10.5, 5.25}}},
        {GuiArrowButton::Down, 15, 15, true, {Shape{D::Down, 3.25, 5.875, 10.5, 5.25}}},
        {GuiArrowButton::Right, 10, 20, false, {Shape{D::Right, 1.5, 3, 7, 14}}},
        {GuiArrowButton::UpAndDown,
         20,
         20,
         false,
         {Shape{D::Up, 4.4, 3.4, 11.2, 5.6}, Shape{D::Down, 4.4, 11, 11.2, 5.6}}},
        {GuiArrowButton::None, 20, 20, false, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Shape> shapes =
            GuiArrowButton::shapesFor(c.direction, c.width, c.height, c.pressed);
        // This has to stop the test on a mismatch, because the loop below indexes both vectors by
        // the size of the first.
        ASSERT_EQ(shapes.size(), c.shapes.size()) << c.direction;
        for (size_t i = 0; i < shapes.size(); ++i) {
            EXPECT_EQ(shapes[i].direction, c.shapes[i].direction) << c.direction;
            EXPECT_DOUBLE_EQ(shapes[i].x, c.shapes[i].x) << c.direction;
            EXPECT_DOUBLE_EQ(shapes[i].y, c.shapes[i].y) << c.direction;
            EXPECT_DOUBLE_EQ(shapes[i].width, c.shapes[i].width) << c.direction;
            EXPECT_DOUBLE_EQ(shapes[i].height, c.shapes[i].height) << c.direction;
        }
    }
}

} // namespace
