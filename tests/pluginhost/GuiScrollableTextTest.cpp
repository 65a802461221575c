/*
 * Checks a text area that puts a scroll bar beside its broken lines only when the text is taller
 * than the area. Wheel, arrows and slider all end in one scroll offset, which the tests read back
 * from the text view. The expected numbers rest on the 16-pixel lines of the fixed-pitch font, so
 * 20 short lines are 320 pixels high and an area of 100 can scroll by 220.
 */
#include "DrawnDialog/GuiScrollableText.h"

#include "DrawnFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;

namespace {

// Puts line feeds only between the lines, so count is the number of lines, and 0 gives an empty
// text.
std::string linesOf(int32_t count, const std::string& line = "x")
{
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        text += (i == 0 ? "" : "\n") + line;
    }
    return text;
}

class ScrollableText : public ZsTest::DrawnFixture {
protected:
    HeapObjectPtr<GuiScrollableText> area(const std::string& text, int32_t width, int32_t height)
    {
        const HeapObjectPtr<GuiScrollableText> made =
            GuiScrollableText::create(GuiElementRef(root_));
        made->setFontKind(1);
        made->setBounds(0, 0, width, height);
        made->setText(text);
        return made;
    }
};

TEST_F(ScrollableText, TheBarShowsOnlyForTallerTextAndNarrowsTheLines)
{
    // 16-pixel lines: a half line of 8 and a bar of 14.
    const HeapObjectPtr<GuiScrollableText> exact = area(linesOf(3), 200, 48);
    // The text is exactly as high as the area, which still needs no bar.
    EXPECT_TRUE(exact->getScrollBar().getHiddenFlag());
    EXPECT_EQ(exact->getContentHeight(), 48);
    EXPECT_EQ(exact->getTextView().getWidth(), 200);

    GuiMultiLineText& probe = exact->getTextView();
    GuiTextDrawer& drawer = probe.getTextDrawer();
    drawer.setText("x");
    const int32_t cw = drawer.getTextWidth();
    // A line that fits the whole width but not the width beside the bar.
    const std::string wide(static_cast<size_t>((200 - 22) / cw + 1), 'w');
    // At full width these are 4 lines, 64 pixels, which brings up the bar. Only 178 pixels remain
    // beside it, so the last line breaks in two. The thumb must follow the new count: 48 visible
    // of 5 lines, 80 pixels.
    const HeapObjectPtr<GuiScrollableText> taller = area(linesOf(3) + "\n" + wide, 200, 48);
    ASSERT_FALSE(taller->getScrollBar().getHiddenFlag());
    EXPECT_EQ(taller->getTextView().getWidth(), 200 - 8 - 14);
    EXPECT_EQ(taller->getScrollBar().getX(), 200 - 14);
    EXPECT_EQ(taller->getScrollBar().getWidth(), 14);
    EXPECT_EQ(taller->getTextView().getLines().size(), 5U);
    EXPECT_EQ(taller->getContentHeight(), 48);
    EXPECT_EQ(taller->getScrollBar().getSlider().getThumbLength(),
              static_cast<int32_t>(
                  48.0 / (5 * 16) * taller->getScrollBar().getSlider().getTrackLength() + 0.5));

    taller->setText(linesOf(2));
    EXPECT_TRUE(taller->getScrollBar().getHiddenFlag());
    // The content height is that of the text, but at most that of the area: 32 here, 48 above.
    EXPECT_EQ(taller->getContentHeight(), 32);
}

TEST_F(ScrollableText, WheelAndArrowsScrollByTheirStepsWithinTheText)
{
    struct Case {
        int32_t height;
        int32_t wheelStep;
        int32_t lineStep;
    };
    // The wheel steps 50 and 22 are a quarter of 200 and 90, rounded down; at 400 the step is 80,
    // five lines, and not 100. An arrow moves one line of 16, but only 15 in the lowest area.
    for (const Case& c : {Case{200, 50, 16}, Case{400, 80, 16}, Case{90, 22, 15}}) {
        const HeapObjectPtr<GuiScrollableText> text = area(linesOf(100), 200, c.height);
        const int32_t total = 100 * 16;
        ASSERT_TRUE(text->acceptsWheel(0, 0));
        GuiMultiLineText& view = text->getTextView();
        // A positive delta moves towards the end of the text. Of the two steps back, the second
        // must stop at 0.
        text->mouseWheel(0, 0, 120);
        EXPECT_EQ(view.getScrollOffset(), c.wheelStep) << c.height;
        text->mouseWheel(0, 0, -120);
        text->mouseWheel(0, 0, -120);
        EXPECT_EQ(view.getScrollOffset(), 0) << c.height;
        text->getScrollBar().getForwardArrow().onClick();
        EXPECT_EQ(view.getScrollOffset(), c.lineStep) << c.height;
        text->getScrollBar().getBackArrow().onClick();
        EXPECT_EQ(view.getScrollOffset(), 0) << c.height;
        // More than enough to reach the end: the slowest case has 1510 pixels to go in steps of
        // 22, which takes 69.
        for (int32_t i = 0; i < 100; ++i) {
            text->mouseWheel(0, 0, 120);
        }
        EXPECT_EQ(view.getScrollOffset(), total - c.height) << c.height;
        GuiSlider& slider = text->getScrollBar().getSlider();
        // At the last offset the thumb must touch the end of the track, with no gap left by
        // rounding.
        EXPECT_EQ(slider.getThumbPosition() + slider.getThumbLength(), slider.getTrackLength());
        // A new text starts at the top again.
        text->setText(linesOf(99));
        EXPECT_EQ(view.getScrollOffset(), 0) << c.height;
    }
}

TEST_F(ScrollableText, TheSliderSetsTheOffsetHeldToTheText)
{
    const HeapObjectPtr<GuiScrollableText> text = area(linesOf(20), 200, 100);
    GuiSlider& slider = text->getScrollBar().getSlider();
    root_->mouseMoved(195, 2 + slider.getY());
    root_->mousePressed(195, slider.getY() + 2, 1);
    ASSERT_TRUE(slider.isDragging());
    root_->mouseMoved(195, slider.getY() + 12);
    // Computed from the thumb's whole-pixel position, as the offset is. For 10 pixels on a track
    // of 74 it would be 43.
    const int32_t expected = static_cast<int32_t>(
        static_cast<double>(slider.getThumbPosition()) / slider.getTrackLength() * 320 + 0.5);
    EXPECT_EQ(text->getTextView().getScrollOffset(), std::min(expected, 320 - 100));
    root_->mouseMoved(195, 500);
    // Two moves are needed: the first leaves the slider and counts as an exit, the second is the
    // move that drags.
    root_->mouseMoved(195, 600);
    EXPECT_EQ(text->getTextView().getScrollOffset(), 320 - 100);
    root_->mouseReleased(195, 600, 1);
}

TEST_F(ScrollableText, AnEmptyTextHasNoBarAndNoHeight)
{
    const HeapObjectPtr<GuiScrollableText> text = area("", 200, 100);
    EXPECT_TRUE(text->getScrollBar().getHiddenFlag());
    EXPECT_FALSE(text->acceptsWheel(0, 0));
    EXPECT_EQ(text->getContentHeight(), 0);
}

} // namespace
