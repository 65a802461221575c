/*
 * Tests the combo box and the scrolling element list it opens, mostly through mouse events on the
 * root element and otherwise by calling the elements directly. The combo tests follow a box from
 * the opening press over hovering and selecting to closing, and check its geometry and whether its
 * surroundings are blocked. The list tests fix when scroll bars appear, how far scrolling goes and
 * how the corner between the bars is painted. Much of the arithmetic rests on entries 20 pixels
 * high and bars 14 pixels thick.
 */
#include "DrawnDialog/GuiComboBox.h"
#include "DrawnDialog/GuiElementList.h"
#include "DrawnDialog/GuiLabel.h"

#include "DrawnFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;

namespace {

GuiComboBox::Entries entriesOf(int32_t count)
{
    auto entries = SecurityApi::makeHeapObject<SecurityApi::HeapArray<GuiString>>();
    for (int32_t i = 0; i < count; ++i) {
        // The texts count from one and the indices from zero, so index 2 is "Konto 3".
        entries->add(GuiString("Konto " + std::to_string(i + 1)));
    }
    return entries;
}

// A combo box closed at (10, 150) with a height of 24 and a drop area of
// 150 pixels ending at its bottom edge; beside it a probe box.
class ComboBoxes : public ZsTest::DrawnFixture {
protected:
    HeapObjectPtr<GuiComboBox> box(int32_t entries)
    {
        const HeapObjectPtr<GuiComboBox> made = GuiComboBox::create(GuiElementRef(root_));
        made->setEntries(entriesOf(entries));
        made->setBounds(10, 150, 120, 24);
        // The area runs from y = 24 to 174, which is also the bottom of the closed box at 150 +
        // 24. An open box keeps that edge and can only grow upwards.
        made->setDropArea(10, 24, 200, 150);
        other_ = GuiBox::create(GuiElementRef(root_));
        other_->setBounds(180, 180, 20, 10);
        return made;
    }

    // Lies clear of the combo box and its drop area, so a press at (190, 185) lands outside the
    // list. box() replaces it on each call.
    HeapObjectPtr<GuiBox> other_;
};

TEST_F(ComboBoxes, AnOpenBoxGrowsUpwardsIntoItsDropArea)
{
    struct Case {
        int32_t entries;
        int32_t y;
        int32_t height;
        int32_t listHeight;
        bool verticalBar;
    };
    // The open box is the list, 2 pixels and the 24 pixel row. Three entries need 60 + 2 + 24 =
    // 86, so the top is 174 - 86 = 88. Ten entries would need 226, are held to the area's 150, and
    // leave 124 for a list of 200, which brings up the vertical bar.
    for (const Case& c : {Case{10, 24, 150, 124, true}, Case{3, 88, 86, 60, false}}) {
        root_->removeAllChildren();
        const HeapObjectPtr<GuiComboBox> combo = box(c.entries);
        ASSERT_EQ(combo->getList().getPreferredHeight(), 20 * c.entries);
        root_->mousePressed(20, 160, 1);
        ASSERT_TRUE(combo->isOpen());
        EXPECT_EQ(combo->getY(), c.y) << c.entries;
        EXPECT_EQ(combo->getHeight(), c.height) << c.entries;
        EXPECT_EQ(combo->getY() + combo->getHeight(), 174) << c.entries;
        EXPECT_EQ(combo->getList().getHeight(), c.listHeight) << c.entries;
        EXPECT_EQ(combo->getLabel().getY(), c.listHeight + 2) << c.entries;
        EXPECT_EQ(!combo->getList().getVerticalBar().getHiddenFlag(), c.verticalBar) << c.entries;
        EXPECT_TRUE(combo->getArrow().isPressed());
        // The release of the opening press leaves it open, holding the
        // capture: the probe beside it counts as disabled.
        root_->mouseReleased(20, 160, 1);
        EXPECT_TRUE(combo->isOpen());
        EXPECT_TRUE(other_->isDisabled());
        // A press outside the list closes it without a change.
        root_->mousePressed(190, 185, 1);
        root_->mouseReleased(190, 185, 1);
        EXPECT_FALSE(combo->isOpen());
        EXPECT_FALSE(other_->isDisabled());
        // Closing has to restore the bounds from before the opening, as the box had moved its top
        // edge.
        EXPECT_EQ(combo->getY(), 150);
        EXPECT_EQ(combo->getHeight(), 24);
        EXPECT_EQ(combo->getSelectedIndex(), 0);
        EXPECT_FALSE(combo->getArrow().isPressed());
    }
}

TEST_F(ComboBoxes, HoveringHighlightsAndAReleaseOnAnEntrySelectsItAndCloses)
{
    const HeapObjectPtr<GuiComboBox> combo = box(3);
    root_->mousePressed(20, 160, 1);
    EXPECT_EQ(combo->getHighlightedIndex(), 0);
    root_->mouseReleased(20, 160, 1);
    // Entries at 88, 108 and 128 in the root.
    root_->mouseMoved(30, 112);
    // The entry follows from (112 - 88) / 20 = 1, and below from (133 - 88) / 20 = 2. Hovering
    // changes the highlight and leaves the selection alone.
    EXPECT_EQ(combo->getHighlightedIndex(), 1);
    root_->mouseMoved(30, 133);
    EXPECT_EQ(combo->getHighlightedIndex(), 2);
    // Back on the row: the selected one is highlighted.
    root_->mouseMoved(30, 165);
    EXPECT_EQ(combo->getHighlightedIndex(), 0);
    // The press alone keeps the box open; selecting and closing wait for the release on the entry.
    root_->mousePressed(30, 133, 1);
    EXPECT_TRUE(combo->isOpen());
    root_->mouseReleased(30, 133, 1);
    EXPECT_FALSE(combo->isOpen());
    EXPECT_EQ(combo->getSelectedIndex(), 2);
    EXPECT_EQ(combo->getLabel().getText(), "Konto 3");
}

TEST_F(ComboBoxes, TheWheelStepsThroughTheEntriesOfTheClosedBoxAndStopsAtTheEnds)
{
    struct Case {
        int32_t start;
        int32_t delta;
        int32_t selected;
    };
    const HeapObjectPtr<GuiComboBox> combo = box(3);
    ASSERT_TRUE(combo->acceptsWheel(5, 5));
    // A positive delta goes to the next entry and a negative one to the previous, without wrapping
    // at either end. Each case sets its own start, so the order does not matter.
    for (const Case& c :
         {Case{0, -120, 0}, Case{0, 120, 1}, Case{1, -120, 0}, Case{2, 120, 2}, Case{1, 120, 2}}) {
        combo->select(c.start);
        combo->mouseWheel(5, 5, c.delta);
        EXPECT_EQ(combo->getSelectedIndex(), c.selected) << c.start << " " << c.delta;
        EXPECT_EQ(combo->getLabel().getText(), "Konto " + std::to_string(c.selected + 1));
    }
    // An index outside the entries is ignored, so the selection stays at 2 from the last case.
    combo->select(7);
    combo->select(-1);
    EXPECT_EQ(combo->getSelectedIndex(), 2);
}

TEST_F(ComboBoxes, HidingAnOpenBoxClosesItAndNewEntriesSelectTheFirst)
{
    const HeapObjectPtr<GuiComboBox> combo = box(3);
    combo->select(2);
    root_->mousePressed(20, 160, 1);
    ASSERT_TRUE(combo->isOpen());
    // Hiding must also give up the capture, or the rest of the dialog would stay disabled behind a
    // box nobody can see.
    combo->setHidden(true);
    EXPECT_FALSE(combo->isOpen());
    EXPECT_FALSE(other_->isDisabled());
    combo->setHidden(false);
    combo->setEntries(entriesOf(0));
    EXPECT_EQ(combo->getLabel().getText(), "");
    // The earlier selection of index 2 would be valid in the new list too, yet it is dropped in
    // favour of the first entry.
    combo->setEntries(entriesOf(4));
    EXPECT_EQ(combo->getSelectedIndex(), 0);
    EXPECT_EQ(combo->getLabel().getText(), "Konto 1");
}

class ElementLists : public ZsTest::DrawnFixture {
protected:
    HeapObjectPtr<GuiElementList> list(int32_t entries)
    {
        const HeapObjectPtr<GuiElementList> made = GuiElementList::create(GuiElementRef(root_));
        for (int32_t i = 0; i < entries; ++i) {
            auto label = SecurityApi::makeHeapObject<GuiLabel>(core_);
            label->setText("Eintrag " + std::to_string(i + 1));
            made->addElement(label);
        }
        return made;
    }
};

TEST_F(ElementLists, BarsAreShownWhenNeededAndOneCanMakeTheOtherNecessary)
{
    const HeapObjectPtr<GuiElementList> probe = list(5);
    const int32_t w = probe->getContent().getMaxEntryWidth();
    const int32_t t = probe->getBarThickness();
    ASSERT_EQ(t, 14);
    struct Case {
        int32_t width;
        int32_t height;
        bool vertical;
        bool horizontal;
    };
    // A bar takes 14 pixels from the other direction. At w by 99 the 100 pixels of entries need a
    // vertical bar, which leaves w - 14 and forces the horizontal one as well; w + t has room for
    // it. In the last two cases the horizontal bar leaves 100 and 99 pixels of height, so just one
    // pixel decides about the vertical bar.
    for (const Case& c :
         {Case{w, 100, false, false}, Case{w, 99, true, true}, Case{w + t, 99, true, false},
          Case{w - 1, 100 + t, false, true}, Case{w - 1, 100 + t - 1, true, true}}) {
        const HeapObjectPtr<GuiElementList> l = list(5);
        l->setBounds(0, 0, c.width, c.height);
        EXPECT_EQ(!l->getVerticalBar().getHiddenFlag(), c.vertical) << c.width << "x" << c.height;
        EXPECT_EQ(!l->getHorizontalBar().getHiddenFlag(), c.horizontal)
            << c.width << "x" << c.height;
        // The entries span the visible width.
        EXPECT_GE(l->getContent().getEntries()[0]->getWidth(), l->getContent().getWidth());
    }
    // The preferred sizes use the same rule in reverse: if the given side is one pixel short, the
    // other one grows by the thickness of a bar.
    EXPECT_EQ(probe->preferredWidthForHeight(100), w);
    EXPECT_EQ(probe->preferredWidthForHeight(99), w + t);
    EXPECT_EQ(probe->preferredHeightForWidth(w), 100);
    EXPECT_EQ(probe->preferredHeightForWidth(w - 1), 100 + t);
}

TEST_F(ElementLists, ArrowsAndTheWheelScrollWithinTheContent)
{
    const HeapObjectPtr<GuiElementList> l = list(10);
    l->setBounds(0, 0, 200, 100);
    ASSERT_TRUE(l->acceptsWheel(0, 0));
    GuiElementListContent& content = l->getContent();
    // Unlike the wheel cases of the combo box these build on each other: up at the top stays at 0,
    // then 20, 40 and back to 20.
    struct Case {
        int32_t delta;
        int32_t scrollY;
    };
    // Steps of the least entry height, held to 0 .. 200 - 100.
    for (const Case& c : {Case{-120, 0}, Case{120, 20}, Case{120, 40}, Case{-120, 20}}) {
        l->mouseWheel(0, 0, c.delta);
        EXPECT_EQ(content.getScrollY(), c.scrollY) << c.delta;
        EXPECT_EQ(content.getEntries()[0]->getY(), -c.scrollY);
    }
    // Arrows step by min(least entry height, content height / 8) = 12.
    l->getVerticalBar().getForwardArrow().onClick();
    EXPECT_EQ(content.getScrollY(), 32);
    // Twenty more steps of 12 would reach 272, far past the end, so the position must stop at 100.
    for (int32_t i = 0; i < 20; ++i) {
        l->getVerticalBar().getForwardArrow().onClick();
    }
    EXPECT_EQ(content.getScrollY(), 100);
    // With 100 scrolled away, y = 5 is content row 105 and falls into entry 5, and y = 99 into
    // entry 9. The x of 195 lies in the strip of the vertical bar, which starts at 186, and
    // belongs to no entry.
    EXPECT_EQ(l->entryAt(5, 5), 5);
    EXPECT_EQ(l->entryAt(5, 99), 9);
    EXPECT_EQ(l->entryAt(195, 5), -1);
}

TEST_F(ElementLists, TheCornerBetweenBothBarsIsFilledAndEdged)
{
    const HeapObjectPtr<GuiElementList> l = list(10);
    // The root gets a different colour from the corner, so the background pixels counted below
    // can't come from the root showing through.
    root_->setColour(GuiColourId::FieldBackground);
    l->setBounds(10, 10, 60, 80);
    ASSERT_FALSE(l->getVerticalBar().getHiddenFlag());
    ASSERT_FALSE(l->getHorizontalBar().getHiddenFlag());
    // The corner starts at 60 - 14 = 46 and 80 - 14 = 66 within the list. Its last row and last
    // column are bright and share one pixel, so 13 * 13 + 14 + 14 - 1 makes up the full 14 * 14.
    paint();
    // The corner is the 14 x 14 square at the bottom right.
    EXPECT_EQ(count(GuiColourId::Background, 10 + 46, 10 + 66, 13, 13), 13 * 13);
    EXPECT_EQ(count(GuiColourId::BrightEdge, 10 + 46, 10 + 79, 14, 1), 14);
    EXPECT_EQ(count(GuiColourId::BrightEdge, 10 + 59, 10 + 66, 1, 14), 14);
}

} // namespace
