/*
 * Drives scroll bars and sliders with mouse input and a stepped clock, and checks where their
 * parts lie and what a listener is told. The geometry tests set bounds or values and read back
 * pixels. The input tests send presses, moves and releases through root_, let rig_ run timed work
 * where paging needs it, and compare the recorded events with a full list. An extra or missing
 * report therefore fails them as much as a wrong value does.
 */
#include "DrawnDialog/GuiScrollBar.h"
#include "DrawnDialog/GuiSlider.h"

#include "DrawnFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;

namespace {

// What a scroll bar reported, in order: values, "back" and "forward".
class RecordingListener : public GuiScrollBar::Listener {
public:
    void valueChanged(double value) override { events.push_back(std::to_string(value)); }
    void lineBack() override { events.emplace_back("back"); }
    void lineForward() override { events.emplace_back("forward"); }

    std::vector<std::string> events;
};

// Formats as RecordingListener::valueChanged does, with six decimals, so 40 is expected as
// "40.000000" and the strings match exactly.
std::string value(double v)
{
    return std::to_string(v);
}

class ScrollBars : public ZsTest::DrawnFixture {
protected:
    struct Box {
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
        bool operator==(const Box&) const = default;
    };

    static Box boxOf(const GuiElement& element)
    {
        return Box{element.getX(), element.getY(), element.getWidth(), element.getHeight()};
    }

    // A vertical slider on a track of 100 pixels with a recording listener.
    HeapObjectPtr<GuiSlider> slider()
    {
        auto made = SecurityApi::makeHeapObject<GuiSlider>(core_, GuiSlider::Vertical);
        root_->addChild(made);
        made->setBounds(0, 0, 12, 100);
        listener_ = SecurityApi::makeHeapObject<RecordingListener>();
        made->setListener(listener_);
        return made;
    }

    // Replaced by each call of slider(), so it belongs to the slider made last.
    HeapObjectPtr<RecordingListener> listener_;
};

TEST_F(ScrollBars, ArrowsAreSquaresUnlessTheBarIsTooShort)
{
    struct Case {
        int32_t orientation;
        Box bounds;
        Box back;
        Box slider;
        bool sliderShown;
        Box forward;
    };
    // A border of one pixel stays free. At 14 by 100 the inside is 12 by 98, and two arrows of 12
    // leave 74 for the slider. At 14 by 20 it is 12 by 18, too short for two squares, so each
    // arrow gets 9 and the slider is hidden.
    const std::vector<Case> cases = {
        {GuiScrollBar::Vertical, {0, 0, 14, 20}, {1, 1, 12, 9}, {}, false, {1, 10, 12, 9}},
        {GuiScrollBar::Vertical,
         {0, 0, 14, 100},
         {1, 1, 12, 12},
         {1, 13, 12, 74},
         true,
         {1, 87, 12, 12}},
        {GuiScrollBar::Horizontal,
         {0, 0, 100, 14},
         {1, 1, 12, 12},
         {13, 1, 74, 12},
         true,
         {87, 1, 12, 12}},
        {GuiScrollBar::Horizontal, {0, 0, 20, 14}, {1, 1, 9, 12}, {}, false, {10, 1, 9, 12}},
    };
    for (const Case& c : cases) {
        const HeapObjectPtr<GuiScrollBar> bar =
            GuiScrollBar::create(GuiElementRef(root_), c.orientation);
        bar->setBounds(c.bounds.x, c.bounds.y, c.bounds.width, c.bounds.height);
        EXPECT_EQ(boxOf(bar->getBackArrow()), c.back) << c.bounds.width << "x" << c.bounds.height;
        EXPECT_EQ(boxOf(bar->getForwardArrow()), c.forward)
            << c.bounds.width << "x" << c.bounds.height;
        EXPECT_EQ(!bar->getSlider().getHiddenFlag(), c.sliderShown);
        // The bounds of a hidden slider are left open; the empty Box in those cases is only a
        // filler.
        if (c.sliderShown) {
            EXPECT_EQ(boxOf(bar->getSlider()), c.slider);
        }
    }
}

TEST_F(ScrollBars, TheThumbStaysOnTheTrackAndIsAtLeastOnePixel)
{
    struct Case {
        double position;
        double visible;
        double total;
        int32_t thumbPosition;
        int32_t thumbLength;
    };
    // On 100 pixels, 10 of 10000 would give a thumb of 0.1 pixels, which is held to 1. With 50 of
    // 200 the thumb is 25 long and can start at 75 at most, so position 190, which would be 95, is
    // pulled back.
    const HeapObjectPtr<GuiSlider> track = slider();
    for (const Case& c :
         {Case{10, 10, 10000, 0, 1}, Case{0, 50, 200, 0, 25}, Case{150, 50, 200, 75, 25},
          Case{190, 50, 200, 75, 25}, Case{0, 300, 200, 0, 100}}) {
        track->setValues(c.position, c.visible, c.total);
        EXPECT_EQ(track->getThumbPosition(), c.thumbPosition) << c.position << "/" << c.total;
        EXPECT_EQ(track->getThumbLength(), c.thumbLength) << c.position << "/" << c.total;
    }
}

TEST_F(ScrollBars, AHeldTrackPagesTowardsTheMouseUntilTheThumbIsGrabbed)
{
    const HeapObjectPtr<GuiSlider> track = slider();
    track->setValues(60, 20, 100);
    // Above the thumb: one thumb length back at once.
    root_->mouseMoved(5, 10);
    root_->mousePressed(5, 10, 1);
    rig_->pump();
    EXPECT_EQ(track->getThumbPosition(), 40);
    root_->mouseReleased(5, 10, 1);
    // The release must end the paging: however long the clock runs on, the one event stays alone.
    rig_->advanceInSteps(300, 10);
    EXPECT_EQ(listener_->events, std::vector<std::string>{value(40)});

    listener_->events.clear();
    // setValues itself reports nothing: the list checked at the end starts with the first page,
    // 20, and not with 0.
    track->setValues(0, 20, 100);
    root_->mouseMoved(5, 90);
    root_->mousePressed(5, 90, 1);
    rig_->pump();
    EXPECT_EQ(track->getThumbPosition(), 20);
    // The first repeat is due 200 after the press, the later ones 40 apart. One unit short of 200
    // the thumb must not have moved.
    rig_->advanceInSteps(199, 1);
    EXPECT_EQ(track->getThumbPosition(), 20);
    rig_->advanceInSteps(1, 1);
    EXPECT_EQ(track->getThumbPosition(), 40);
    rig_->advanceInSteps(40, 1);
    EXPECT_EQ(track->getThumbPosition(), 60);
    rig_->advanceInSteps(40, 1);
    EXPECT_EQ(track->getThumbPosition(), 80);
    EXPECT_FALSE(track->isDragging());
    // The thumb has reached the mouse: the next tick grabs it.
    rig_->advanceInSteps(40, 1);
    EXPECT_TRUE(track->isDragging());
    rig_->advanceInSteps(200, 10);
    EXPECT_EQ(track->getThumbPosition(), 80);
    // The thumb was grabbed at 90, 10 pixels below its start at 80, and keeps that distance: the
    // mouse at 50 puts it at 40.
    root_->mouseMoved(5, 50);
    EXPECT_EQ(track->getThumbPosition(), 40);
    root_->mouseReleased(5, 50, 1);
    EXPECT_EQ(listener_->events,
              (std::vector<std::string>{value(20), value(40), value(60), value(80), value(40)}));
}

TEST_F(ScrollBars, ADraggedThumbStopsAtTheEndsAndReportsOnlyNewPositions)
{
    const HeapObjectPtr<GuiSlider> track = slider();
    // One pixel stands for 2 units, and the thumb is held 5 pixels below its start. The mouse at 6
    // moves it to 1, value 2; at 300 it stops at 90, the track less its own length, value 180; at
    // -60 it stops at 0.
    track->setValues(0, 20, 200);
    ASSERT_EQ(track->getThumbLength(), 10);
    root_->mouseMoved(5, 5);
    root_->mousePressed(5, 5, 1);
    ASSERT_TRUE(track->isDragging());
    // Crossing the slider's edge is an exit or an enter, not a move.
    for (const int32_t y : {5, 6, 6, 200, 300, 3, -50, -60}) {
        root_->mouseMoved(5, y);
    }
    root_->mouseReleased(5, -60, 1);
    EXPECT_EQ(listener_->events, (std::vector<std::string>{value(2), value(180), value(0)}));
}

TEST_F(ScrollBars, ArrowClicksReachTheListener)
{
    const HeapObjectPtr<GuiScrollBar> bar =
        GuiScrollBar::create(GuiElementRef(root_), GuiScrollBar::Vertical);
    bar->setBounds(0, 0, 14, 100);
    auto listener = SecurityApi::makeHeapObject<RecordingListener>();
    bar->setListener(listener);
    // The arrows cover 1 to 12 and 87 to 98 of the height, so 5 and 95 hit one each.
    root_->mousePressed(5, 5, 1);
    root_->mouseReleased(5, 5, 1);
    root_->mousePressed(5, 95, 1);
    root_->mouseReleased(5, 95, 1);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"back", "forward"}));
}

} // namespace
