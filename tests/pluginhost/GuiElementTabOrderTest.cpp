/*
 * Checks how elements find their neighbours in the tab order and the innermost element holding the
 * focus. The tests link elements by hand with linkTabOrder, hide or destroy some of them, and
 * compare what the searches return.
 */
#include "DrawnDialog/GuiElement.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// The parent's child list keeps the element alive as well, so the caller may drop the returned
// pointer.
HeapObjectPtr<GuiElement> element(const HeapObjectPtr<GuiElement>& parent)
{
    auto made = makeHeapObject<GuiElement>(nullptr);
    made->setBounds(0, 0, 10, 10);
    parent->addChild(made);
    return made;
}

} // namespace

TEST(GuiElementTabOrder, TheChainSkipsElementsWhoseOwnHiddenFlagIsSet)
{
    const auto root = makeHeapObject<GuiElement>(nullptr);
    std::vector<HeapObjectPtr<GuiElement>> chain;
    for (int i = 0; i < 5; ++i) {
        chain.push_back(element(root));
    }
    for (int i = 0; i + 1 < 5; ++i) {
        GuiElement::linkTabOrder(*chain[i], *chain[i + 1]);
    }
    // 0 -> 1 (hidden) -> 2 -> 3 -> 4 (hidden)
    chain[1]->setHidden(true);
    chain[4]->setHidden(true);
    struct Case {
        int from;
        int next;
        int previous;
    };
    // An index of -1 stands for no neighbour. Element 3 has no next one because 4 is hidden and
    // nothing follows it.
    for (const Case& c : {Case{0, 2, -1}, Case{2, 3, 0}, Case{3, -1, 2}}) {
        const HeapObjectPtr<GuiElement> next = chain[c.from]->findNextInTabOrder();
        const HeapObjectPtr<GuiElement> previous = chain[c.from]->findPreviousInTabOrder();
        EXPECT_EQ(next, c.next < 0 ? nullptr : chain[c.next]) << c.from;
        EXPECT_EQ(previous, c.previous < 0 ? nullptr : chain[c.previous]) << c.from;
    }
}

TEST(GuiElementTabOrder, ALinkToAnElementThatIsGoneEndsTheChainAndAHiddenCircleEnds)
{
    const auto root = makeHeapObject<GuiElement>(nullptr);
    const HeapObjectPtr<GuiElement> first = element(root);
    {
        // Never added to root, so this is its only owner and it dies with the block. The link must
        // not keep it alive.
        const auto gone = makeHeapObject<GuiElement>(nullptr);
        GuiElement::linkTabOrder(*first, *gone);
    }
    EXPECT_EQ(first->findNextInTabOrder(), nullptr);

    const HeapObjectPtr<GuiElement> a = element(root);
    const HeapObjectPtr<GuiElement> b = element(root);
    const HeapObjectPtr<GuiElement> c = element(root);
    GuiElement::linkTabOrder(*a, *b);
    GuiElement::linkTabOrder(*b, *c);
    // Closes a circle of b and c that does not contain a. A search that stopped only on coming
    // back to its start would run forever here.
    GuiElement::linkTabOrder(*c, *b);
    b->setHidden(true);
    c->setHidden(true);
    EXPECT_EQ(a->findNextInTabOrder(), nullptr);
}

TEST(GuiElementTabOrder, TheDeepestFocusElementFollowsTheFocusChildren)
{
    const auto root = makeHeapObject<GuiElement>(nullptr);
    EXPECT_EQ(root->deepestFocusElement(), nullptr);
    const HeapObjectPtr<GuiElement> box = element(root);
    const HeapObjectPtr<GuiElement> field = element(box);
    root->setFocused(true);
    // The inner element takes the focus before its parent does; the path from root to field must
    // hold in this order too.
    field->takeFocus(true);
    box->takeFocus(true);
    EXPECT_EQ(box->deepestFocusElement(), field);
    EXPECT_EQ(root->deepestFocusElement(), field);
    // The element at the end of the path has no focus child, so it reports nothing rather than
    // itself.
    EXPECT_EQ(field->deepestFocusElement(), nullptr);
}
