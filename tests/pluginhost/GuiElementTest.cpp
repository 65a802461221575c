/*
 * Checks how a tree of elements passes on mouse, wheel and key input, the default look, zoom and
 * painting. Probe elements hang under a plain root and write a line to a log they share with the
 * fixture, in their own coordinates. A test sends input to the root and compares the log, so both
 * the receiver and the order of delivery are checked. take() empties the log, so the next
 * comparison sees only what came after it.
 */
#include "DrawnDialog/GuiElement.h"
#include "DrawnDialog/GuiDrawer.h"
#include "DrawnDialog/GuiDrawerImpl.h"

#include "platform/Gdi.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

using Log = std::vector<std::string>;

// An element that writes down what reaches it.
class Probe : public GuiElement {
public:
    Probe(std::string name, std::shared_ptr<Log> log)
        : GuiElement(nullptr), name_(std::move(name)), log_(std::move(log))
    {
    }

    void mousePressed(int32_t x, int32_t y, int32_t n) override
    {
        // The line is written before the base class runs, so a parent's entry stands ahead of
        // those its children add while the event is passed down.
        note("press " + at(x, y) + " " + std::to_string(n));
        GuiElement::mousePressed(x, y, n);
    }
    void mouseReleased(int32_t x, int32_t y, int32_t n) override
    {
        note("release " + at(x, y) + " " + std::to_string(n));
        GuiElement::mouseReleased(x, y, n);
    }
    void mouseEntered(int32_t x, int32_t y) override
    {
        note("enter " + at(x, y));
        GuiElement::mouseEntered(x, y);
    }
    void mouseExited(int32_t x, int32_t y) override
    {
        note("exit " + at(x, y));
        GuiElement::mouseExited(x, y);
    }
    void mouseMoved(int32_t x, int32_t y) override
    {
        note("move " + at(x, y));
        GuiElement::mouseMoved(x, y);
    }
    bool acceptsWheel(int32_t x, int32_t y) override
    {
        // The flag forces a yes; without it the base class decides.
        return scrolls || GuiElement::acceptsWheel(x, y);
    }
    void mouseWheel(int32_t x, int32_t y, int32_t delta) override
    {
        // Does not call the base class, so the wheel ends at this probe.
        note("wheel " + at(x, y) + " " + std::to_string(delta));
    }
    bool canBeDefault() const override { return button; }
    void activate() override
    {
        note("activate");
        GuiElement::activate();
    }
    void invalidate(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        // Counts requests, not actual paints. Tests compare it with an earlier value, since
        // setting up an element may already ask for repaints.
        ++repaints;
        GuiElement::invalidate(x, y, width, height);
    }
    void paint(GuiDrawer& drawer) override
    {
        // The drawer's offset at this moment is the element's origin on the device, which shows
        // whether the translations of its parents added up.
        note("paint at " + at(drawer.getOffsetX(), drawer.getOffsetY()));
        if (throwOnPaint) {
            throw std::runtime_error("paint failed");
        }
    }

    bool scrolls = false;
    bool button = false;
    bool throwOnPaint = false;
    int repaints = 0;

private:
    static std::string at(int32_t x, int32_t y)
    {
        return std::to_string(x) + "," + std::to_string(y);
    }
    void note(const std::string& what) { log_->push_back(name_ + " " + what); }

    std::string name_;
    std::shared_ptr<Log> log_;
};

// The root is a plain element and logs nothing itself. Elements are built without core data, which
// these tests do not need.
class ElementTree : public ::testing::Test {
protected:
    ElementTree() : log(std::make_shared<Log>()), root(makeHeapObject<GuiElement>(nullptr))
    {
        root->setBounds(0, 0, 200, 100);
    }

    // Without a parent the probe goes under the root the fixture holds at that moment. A later
    // child lies above earlier ones.
    HeapObjectPtr<Probe> child(const std::string& name, int32_t x, int32_t y, int32_t width,
                               int32_t height, const HeapObjectPtr<GuiElement>& parent = nullptr)
    {
        auto probe = makeHeapObject<Probe>(name, log);
        probe->setBounds(x, y, width, height);
        (parent ? parent : root)->addChild(probe);
        return probe;
    }

    // Copies and clears instead of replacing the log, because the probes hold the same object.
    Log take()
    {
        Log taken = *log;
        log->clear();
        return taken;
    }

    std::shared_ptr<Log> log;
    HeapObjectPtr<GuiElement> root;
};

TEST_F(ElementTree, APressGoesToTheTopMostChildAndItsReleaseFollowsIt)
{
    child("a", 10, 10, 50, 50);
    child("b", 30, 30, 50, 50);
    // Both children contain (40, 40); b was added later and gets it as 40 - 30 = 10. The release
    // at (150, 90) is far outside b but still goes there, as 120,60.
    root->mousePressed(40, 40, 1);
    root->mouseReleased(150, 90, 1);
    EXPECT_EQ(take(), (Log{"b press 10,10 1", "b release 120,60 1"}));
    // With the press over, a release reaches nobody.
    root->mouseReleased(40, 40, 1);
    EXPECT_TRUE(take().empty());
}

TEST_F(ElementTree, AnOpenPressIsReleasedOutsideItsChildBeforeTheNextPress)
{
    const HeapObjectPtr<Probe> a = child("a", 10, 10, 50, 50);
    child("b", 100, 10, 50, 50);
    a->setMargins(2, 0, 3, 0);
    root->mousePressed(20, 20, 1);
    // The second press arrives with a still pressed. a first gets a release at -7,-8, five pixels
    // beyond its margins of 2 on the left and 3 at the top, so it counts as outside a. It carries
    // the new press's 2.
    root->mousePressed(110, 20, 2);
    EXPECT_EQ(take(), (Log{"a press 10,10 1", "a release -7,-8 2", "b press 10,10 2"}));
}

TEST_F(ElementTree, HiddenChildrenAreNotHitAndMovesEnterAndLeaveChildren)
{
    const HeapObjectPtr<Probe> top = child("top", 0, 0, 50, 50);
    child("below", 0, 0, 100, 100);
    root->addChild(top); // moved to the top again
    // Hidden but on top of the others: if it were hit, neither top nor below would get a move.
    child("hidden", 0, 0, 100, 100)->setHidden(true);
    root->mouseMoved(5, 5);
    root->mouseMoved(6, 5);
    root->mouseMoved(70, 5);
    root->mouseMoved(150, 5);
    // The first move over a child arrives as an enter only. On a change the old child's exit comes
    // before the new one's enter, and at x 150 there is no child left to enter.
    EXPECT_EQ(take(), (Log{"top enter 5,5", "top move 6,5", "top exit 70,5", "below enter 70,5",
                           "below exit 150,5"}));
    // Adding top a second time moved it and did not list it twice.
    EXPECT_EQ(root->getChildren().size(), 3u);
}

TEST_F(ElementTree, WhileAChildHoldsTheCaptureTheOthersGetNothingAndAreDisabled)
{
    const HeapObjectPtr<Probe> slider = child("slider", 0, 0, 50, 50);
    const HeapObjectPtr<Probe> button = child("button", 100, 0, 50, 50);
    // From here the slider gets all mouse input, even at x 120 where the button lies, and the
    // position is still in the slider's coordinates.
    root->setMouseCapture(GuiElementRef(slider), true);
    root->mouseMoved(120, 10);
    root->mousePressed(120, 10, 1);
    EXPECT_EQ(take(), (Log{"slider move 120,10", "slider press 120,10 1"}));
    EXPECT_TRUE(button->isDisabled());
    EXPECT_FALSE(slider->isDisabled());
    // A child added meanwhile starts disabled.
    const HeapObjectPtr<Probe> late = child("late", 0, 60, 10, 10);
    EXPECT_TRUE(late->getDisabledFlag());
    // Giving the capture back also lifts the disabled state it caused.
    root->setMouseCapture(GuiElementRef(slider), false);
    EXPECT_FALSE(button->isDisabled());
}

TEST_F(ElementTree, TheWheelGoesToTheOnlyScrollingChildOrToTheOneUnderTheMouse)
{
    struct Case {
        bool bothScroll;
        int32_t x;
        Log expected;
    };
    // With one scrolling child the position does not matter: x 190 reaches the list as 190 - 10 =
    // 180. With two, the one under the mouse gets it, and at 190 nobody does.
    const Case cases[] = {
        {false, 190, {"list wheel 180,5 -3"}},
        {true, 15, {"list wheel 5,5 -3"}},
        {true, 105, {"text wheel 5,5 -3"}},
        {true, 190, {}},
    };
    for (const Case& c : cases) {
        // A new root for each case, or the children of the earlier cases would still be there to
        // scroll.
        root = makeHeapObject<GuiElement>(nullptr);
        root->setBounds(0, 0, 200, 100);
        child("list", 10, 0, 50, 50)->scrolls = true;
        child("text", 100, 0, 50, 50)->scrolls = c.bothScroll;
        root->mouseWheel(c.x, 5, -3);
        EXPECT_EQ(take(), c.expected) << c.x;
    }
}

TEST_F(ElementTree, TabFollowsTheChainPastHiddenElementsAndEndsWithFalse)
{
    const HeapObjectPtr<Probe> field = child("field", 0, 0, 10, 10);
    const HeapObjectPtr<Probe> combo = child("combo", 20, 0, 10, 10);
    const HeapObjectPtr<Probe> button1 = child("button1", 40, 0, 10, 10);
    const HeapObjectPtr<Probe> button3 = child("button3", 60, 0, 10, 10);
    GuiElement::linkTabOrder(*field, *combo);
    GuiElement::linkTabOrder(*combo, *button1);
    GuiElement::linkTabOrder(*button1, *button3);
    combo->setHidden(true);
    // The root needs the focus first; a child counts as focused only along a focused path.
    root->setFocused(true);
    field->takeFocus(true);
    EXPECT_TRUE(field->isFocused());

    EXPECT_TRUE(root->handleKey(GuiKeyEvent{GuiKeyCode::Tab, ""}));
    EXPECT_EQ(root->getFocusChild(), button1);
    EXPECT_TRUE(button1->isFocused());
    EXPECT_FALSE(field->isFocused());
    EXPECT_TRUE(root->handleKey(GuiKeyEvent{GuiKeyCode::ShiftTab, ""}));
    EXPECT_EQ(root->getFocusChild(), field);
    button3->takeFocus(true);
    // button3 ends the chain, so Tab is reported as not handled instead of wrapping around to the
    // first field.
    EXPECT_FALSE(root->handleKey(GuiKeyEvent{GuiKeyCode::Tab, ""}));
    EXPECT_FALSE(root->handleKey(GuiKeyEvent{GuiKeyCode::Text, "a"}));
}

TEST_F(ElementTree, TheDefaultLookFollowsTheWindowFocusAndEnterRunsDownTheDefaultPath)
{
    const HeapObjectPtr<Probe> ok = child("ok", 0, 0, 10, 10);
    ok->button = true;
    ok->makeDefault(true);
    // The child is chosen already, but the look waits until the root has the focus.
    EXPECT_FALSE(ok->getDefaultFlag());
    root->setFocused(true);
    EXPECT_TRUE(ok->getDefaultFlag());
    root->activate();
    EXPECT_EQ(take(), (Log{"ok activate"}));

    root->setFocused(false);
    EXPECT_FALSE(ok->getDefaultFlag());
    root->activate();
    EXPECT_TRUE(take().empty());
    // Losing the focus took the look away, not the choice: it returns without another makeDefault.
    root->setFocused(true);
    EXPECT_TRUE(ok->getDefaultFlag());

    // A disabled default child is not activated.
    ok->setDisabled(true);
    root->activate();
    EXPECT_TRUE(take().empty());
}

TEST_F(ElementTree, AWithdrawnDefaultRequestHandsTheLookBackToTheSetChild)
{
    const HeapObjectPtr<Probe> ok = child("ok", 0, 0, 10, 10);
    const HeapObjectPtr<Probe> cancel = child("cancel", 20, 0, 10, 10);
    ok->button = cancel->button = true;
    root->setFocused(true);
    ok->makeDefault(true);
    // askDefault puts cancel in front for a while, and makeDefault's choice of ok is remembered
    // behind it.
    cancel->askDefault(true);
    EXPECT_EQ(root->getDefaultChild(), cancel);
    EXPECT_TRUE(cancel->getDefaultFlag());
    EXPECT_FALSE(ok->getDefaultFlag());
    const int repaints = ok->repaints;
    cancel->askDefault(false);
    EXPECT_EQ(root->getDefaultChild(), ok);
    EXPECT_TRUE(ok->getDefaultFlag());
    EXPECT_FALSE(cancel->getDefaultFlag());
    // Getting the look back has to repaint ok, or the screen would still show it as an ordinary
    // button.
    EXPECT_GT(ok->repaints, repaints);
}

TEST_F(ElementTree, DeadChildrenCountAsAbsent)
{
    {
        // Gives one child every role the root can remember: focus, default, under the mouse and
        // pressed. It is destroyed at the end of the block.
        const HeapObjectPtr<Probe> gone = child("gone", 0, 0, 10, 10);
        root->setFocused(true);
        gone->askFocus(true);
        gone->makeDefault(true);
        root->mouseMoved(5, 5);
        root->mousePressed(5, 5, 1);
        root->removeChild(GuiElementRef(gone));
    }
    EXPECT_FALSE(root->getFocusChild());
    EXPECT_FALSE(root->getDefaultChild());
    // Drops the lines written while the child was alive.
    take();
    // These calls would send an exit, a release or a cancel to the remembered child, and must cope
    // with its being gone.
    root->mouseMoved(50, 50);
    root->mouseReleased(5, 5, 1);
    root->cancelMouse();
    EXPECT_TRUE(take().empty());
}

TEST_F(ElementTree, MarginsBelongToTheElement)
{
    const HeapObjectPtr<Probe> a = child("a", 0, 0, 10, 20);
    // The order is left, right, top, bottom. For a 10 by 20 element that accepts x from -1 to 11
    // and y from -3 to 23.
    a->setMargins(1, 2, 3, 4);
    struct Case {
        int32_t x, y;
        bool inside;
    };
    for (const Case& c : {Case{-1, -3, true}, Case{-2, 0, false}, Case{0, -4, false},
                          Case{11, 23, true}, Case{12, 0, false}, Case{0, 24, false}}) {
        EXPECT_EQ(a->containsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
    }
}

TEST_F(ElementTree, AnUnchangedZoomFactorRepaintsNothingAndStopsThere)
{
    const HeapObjectPtr<Probe> parent = child("parent", 0, 0, 50, 50);
    const HeapObjectPtr<Probe> inner = child("inner", 0, 0, 10, 10, parent);
    parent->setZoomFactor(1.5);
    // The parent hands its factor down to the children it already has.
    EXPECT_EQ(inner->getZoomFactor(), 1.5);
    const int parentRepaints = parent->repaints;
    const int innerRepaints = inner->repaints;
    parent->setZoomFactor(1.5);
    EXPECT_EQ(parent->repaints, parentRepaints);
    EXPECT_EQ(inner->repaints, innerRepaints);
    // A new child takes its parent's factor.
    EXPECT_EQ(child("new", 0, 0, 5, 5, parent)->getZoomFactor(), 1.5);
}

TEST_F(ElementTree, PaintingTranslatesClipsAndRestoresBothWhenAPaintThrows)
{
    const HeapObjectPtr<Probe> outer = child("outer", 10, 20, 50, 50);
    const HeapObjectPtr<Probe> inner = child("inner", 5, 6, 10, 10, outer);
    child("hidden", 0, 0, 10, 10, outer)->setHidden(true);

    Platform::DeviceContext* dc = Platform::createCompatibleDc(nullptr);
    const Platform::GdiObject bitmap = Platform::createCompatibleBitmap(dc, 200, 100);
    // A new memory DC has only a one-pixel bitmap, so a real one is selected, and the old one is
    // kept to be put back.
    const Platform::GdiObject previous = Platform::selectObject(dc, bitmap);
    {
        auto context = makeHeapObject<DrawingContext>(nullptr, dc);
        GuiDrawer drawer(makeHeapObject<GuiDrawerImpl>(context));
        root->paintTree(drawer);
        // inner is at 10 + 5 = 15 and 20 + 6 = 26. The hidden child is not painted at all.
        EXPECT_EQ(take(), (Log{"outer paint at 10,20", "inner paint at 15,26"}));
        EXPECT_FALSE(inner->isDirty());
        EXPECT_FALSE(context->getClipRegion());

        inner->throwOnPaint = true;
        // The first paint left inner clean. It is made dirty again so that the last check can show
        // a failed paint does not clear the mark.
        inner->invalidateAll();
        EXPECT_THROW(root->paintTree(drawer), std::runtime_error);
        // The exception passes through two nested levels, and both must undo their offset and clip
        // on the way out.
        EXPECT_EQ(drawer.getOffsetX(), 0);
        EXPECT_EQ(drawer.getOffsetY(), 0);
        EXPECT_FALSE(context->getClipRegion());
        EXPECT_TRUE(inner->isDirty());
    }
    // The context and drawer are gone by now. GDI does not delete a bitmap while it is selected,
    // so the old one goes back first and the DC is deleted last.
    Platform::selectObject(dc, previous);
    Platform::deleteObject(bitmap);
    Platform::deleteDc(dc);
}

} // namespace
