/*
 * Puts a content column and two scroll bars together and keeps them in step. setBounds does the
 * layout: it decides which bars are needed, gives the content what is left and starts again at
 * offset zero. After that, bar events, line steps and the wheel each work out an offset, clamp it
 * to the content's size and hand it to the content, which moves the entries. Adding or clearing
 * entries just marks the layout as out of date, so the bars follow at the next setBounds call. The
 * text drawer is here to measure the font, from which a bar's thickness is derived.
 */
#include "GuiElementList.h"

#include "GuiColourMap.h"
#include "GuiDrawer.h"

#include <algorithm>
#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

constexpr int32_t DefaultFontSize = 16;

// For values from zero up this rounds to the nearest whole number: 14.4 gives 14 and 14.5 gives
// 15.
int32_t roundUp(double value)
{
    return static_cast<int32_t>(value + 0.5);
}

} // namespace

// Both listeners hold the list weakly and do nothing once it is gone.
class GuiElementList::VerticalScrollBarListener : public GuiScrollBar::Listener {
public:
    explicit VerticalScrollBarListener(GuiElementList* list) : list_(list) {}

    void valueChanged(double value) override
    {
        // Moves the content and leaves the slider alone, since the new value came from the bar;
        // the line steps below have to set the slider as well.
        if (const HeapObjectPtr<GuiElementList> list = list_.lock()) {
            list->scrollVerticallyTo(list->clampY(roundUp(value)));
        }
    }
    void lineBack() override { line(-1); }
    void lineForward() override { line(1); }

private:
    void line(int32_t sign)
    {
        if (const HeapObjectPtr<GuiElementList> list = list_.lock()) {
            // The smaller of the two keeps a step useful in a low list: with a shortest entry of
            // 20, a height of 240 steps by 20, but a height of 80 steps by 10.
            const int32_t step =
                std::min(list->content_->getMinEntryHeight(), list->content_->getHeight() / 8);
            list->stepVertically(sign, step);
        }
    }

    SecurityApi::HeapObjectWeakPtr<GuiElementList> list_;
};

class GuiElementList::HorizontalScrollBarListener : public GuiScrollBar::Listener {
public:
    explicit HorizontalScrollBarListener(GuiElementList* list) : list_(list) {}

    void valueChanged(double value) override
    {
        if (const HeapObjectPtr<GuiElementList> list = list_.lock()) {
            list->scrollHorizontallyTo(list->clampX(roundUp(value)));
        }
    }
    void lineBack() override { line(-1); }
    void lineForward() override { line(1); }

private:
    void line(int32_t sign)
    {
        if (const HeapObjectPtr<GuiElementList> list = list_.lock()) {
            list->stepHorizontally(sign);
        }
    }

    SecurityApi::HeapObjectWeakPtr<GuiElementList> list_;
};

GuiElementList::GuiElementList(HeapObjectPtr<GuiCoreData> coreData) : GuiLayoutableElement(coreData)
{
    // The size at zoom 1, kept unscaled because setZoomFactor multiplies it anew each time.
    fontSize_ = coreData ? coreData->getFontSize() : DefaultFontSize;
    // Without core data a factory made with null supplies the drawer, so a list can be built
    // without a parent.
    HeapObjectPtr<GuiTextDrawerImpl> impl =
        coreData ? coreData->createTextDrawerImpl()
                 : SecurityApi::makeHeapObject<GuiTextDrawerImplFactory>(nullptr)->create();
    textDrawer_ = SecurityApi::makeHeapObject<GuiTextDrawer>(coreData, std::move(impl));
    content_ = SecurityApi::makeHeapObject<GuiElementListContent>(coreData);
    verticalBar_ = SecurityApi::makeHeapObject<GuiScrollBar>(coreData, GuiScrollBar::Vertical);
    horizontalBar_ = SecurityApi::makeHeapObject<GuiScrollBar>(coreData, GuiScrollBar::Horizontal);
    // The content goes in first because later children lie on top, which keeps the bars above the
    // entries.
    addChild(content_);
    addChild(verticalBar_);
    addChild(horizontalBar_);
    // Both bars stay hidden until setBounds has compared the sizes.
    verticalBar_->setHidden(true);
    horizontalBar_->setHidden(true);
    verticalBar_->setListener(SecurityApi::makeHeapObject<VerticalScrollBarListener>(this));
    horizontalBar_->setListener(SecurityApi::makeHeapObject<HorizontalScrollBarListener>(this));
}

GuiElementList::~GuiElementList() = default;

HeapObjectPtr<GuiElementList> GuiElementList::create(const GuiElementRef& parent)
{
    // When the parent is gone, the list is made without core data and added nowhere, and the
    // returned pointer is what keeps it alive.
    const HeapObjectPtr<GuiElement> holder = parent.lock();
    auto list =
        SecurityApi::makeHeapObject<GuiElementList>(holder ? holder->getCoreData() : nullptr);
    if (holder) {
        holder->addChild(list);
    }
    return list;
}

void GuiElementList::addElement(const HeapObjectPtr<GuiLayoutableElement>& element)
{
    // The entry is placed in the column at once, but whether a bar is needed is not decided again
    // until setBounds runs.
    content_->addEntry(element);
    layoutValid_ = false;
}

void GuiElementList::clear()
{
    content_->clear();
    layoutValid_ = false;
}

int32_t GuiElementList::getBarThickness()
{
    // A half line height of 8 gives 14.4 and so a thickness of 14.
    return roundUp(textDrawer_->getHalfLineHeight() * 1.8);
}

int32_t GuiElementList::preferredWidthForHeight(int32_t height)
{
    const int32_t width = content_->getMaxEntryWidth();
    // A height equal to the total needs no bar. With entries 200 wide and 150 high in total and a
    // bar of 14, a height of 150 gives 200 and a height of 149 gives 214.
    return height < content_->getTotalEntryHeight() ? width + getBarThickness() : width;
}

int32_t GuiElementList::preferredHeightForWidth(int32_t width)
{
    const int32_t height = content_->getTotalEntryHeight();
    return width < content_->getMaxEntryWidth() ? height + getBarThickness() : height;
}

int32_t GuiElementList::getPreferredWidth()
{
    return content_->getPreferredWidth();
}

int32_t GuiElementList::getPreferredHeight()
{
    return content_->getPreferredHeight();
}

int32_t GuiElementList::entryAt(int32_t x, int32_t y) const
{
    // Goes from the list's coordinates to the content's and then to each entry's. No scroll offset
    // is added, as the entries' own positions already contain it.
    const int32_t cx = x - content_->getX();
    const int32_t cy = y - content_->getY();
    // Entries reach beyond the visible part, so a point over a bar must be turned away here before
    // it can match an entry scrolled out of view.
    if (!content_->containsPoint(cx, cy)) {
        return -1;
    }
    const auto& entries = content_->getEntries();
    // Runs from the last entry to the first, so where two entries both claim a point the later,
    // top-most one wins.
    for (size_t i = entries.size(); i-- > 0;) {
        const GuiLayoutableElement& entry = *entries[i];
        if (entry.containsPoint(cx - entry.getX(), cy - entry.getY())) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void GuiElementList::setBounds(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Laying out scrolls back to the start, so a call that changes nothing must return here or the
    // user's position would be lost.
    if (layoutValid_ && x == getX() && y == getY() && width == getWidth() &&
        height == getHeight()) {
        return;
    }
    GuiElement::setBounds(x, y, width, height);
    layoutValid_ = true;
    const int32_t t = getBarThickness();
    int32_t cw = width;
    int32_t ch = height;
    const int32_t e = content_->getMaxEntryWidth();
    const int32_t f = content_->getTotalEntryHeight();
    bool needV = false;
    bool needH = false;
    // A bar for one direction can make the other one necessary.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass serves the case where the horizontal bar is found first. In a 100 by 100
        // list with bars of 14 and content 120 wide and 95 high, the first pass adds the
        // horizontal bar and leaves a height of 86; only the second sees that 86 is less than 95
        // and adds the vertical one.
        if (!needV && ch < f) {
            cw -= t;
            needV = true;
        }
        if (!needH && cw < e) {
            ch -= t;
            needH = true;
        }
    }
    if (needV) {
        // With both bars shown, each ends one thickness short of the corner, which paint fills.
        verticalBar_->setBounds(width - t, 0, t, needH ? height - t : height);
        verticalBar_->getSlider().setValues(0, ch, f);
    }
    verticalBar_->setHidden(!needV);
    if (needH) {
        horizontalBar_->setBounds(0, height - t, needV ? width - t : width, t);
        horizontalBar_->getSlider().setValues(0, cw, e);
    }
    horizontalBar_->setHidden(!needH);
    content_->setBounds(0, 0, cw, ch);
    // Matches the position 0 that the sliders were just given.
    content_->scrollTo(0, 0);
}

int32_t GuiElementList::clampY(int32_t value) const
{
    // Content lower than the view makes the upper limit negative, and the outer max turns that
    // into 0. With a total of 300 and a height of 100, 250 becomes 200.
    return std::max(0, std::min(value, content_->getTotalEntryHeight() - content_->getHeight()));
}

int32_t GuiElementList::clampX(int32_t value) const
{
    return std::max(0, std::min(value, content_->getMaxEntryWidth() - content_->getWidth()));
}

void GuiElementList::scrollVerticallyTo(int32_t value)
{
    content_->scrollTo(content_->getScrollX(), value);
}

void GuiElementList::scrollHorizontallyTo(int32_t value)
{
    content_->scrollTo(value, content_->getScrollY());
}

void GuiElementList::stepVertically(int32_t sign, int32_t step)
{
    // The slider is set from the offset the content really took after clamping, so it can't run
    // past the end.
    scrollVerticallyTo(clampY(content_->getScrollY() + sign * step));
    verticalBar_->getSlider().setValues(content_->getScrollY(), content_->getHeight(),
                                        content_->getTotalEntryHeight());
}

void GuiElementList::stepHorizontally(int32_t sign)
{
    // A step is a 24th of the visible width, 20 for a width of 480.
    scrollHorizontallyTo(clampX(content_->getScrollX() + sign * (content_->getWidth() / 24)));
    horizontalBar_->getSlider().setValues(content_->getScrollX(), content_->getWidth(),
                                          content_->getMaxEntryWidth());
}

bool GuiElementList::acceptsWheel(int32_t /*x*/, int32_t /*y*/)
{
    // The wheel scrolls vertically only, so a horizontal bar alone does not claim it.
    return !verticalBar_->getHiddenFlag();
}

void GuiElementList::mouseWheel(int32_t /*x*/, int32_t /*y*/, int32_t delta)
{
    // Only the sign of the delta counts: each event moves by the height of the lowest entry, and a
    // delta of zero goes forward.
    stepVertically(delta < 0 ? -1 : 1, content_->getMinEntryHeight());
}

void GuiElementList::paint(GuiDrawer& drawer)
{
    if (verticalBar_->getHiddenFlag() || horizontalBar_->getHiddenFlag()) {
        return;
    }
    // The square that the two bars leave free: in a list of 200 by 100 with bars of 14 it starts
    // at (186, 86).
    const int32_t x = horizontalBar_->getX() + horizontalBar_->getWidth();
    const int32_t y = verticalBar_->getY() + verticalBar_->getHeight();
    const int32_t w = verticalBar_->getWidth();
    const int32_t h = horizontalBar_->getHeight();
    drawer.fillRect(x, y, w, h, GuiColourId::Background);
    drawer.drawLine(x, y + h - 1, x + w - 1, y + h - 1, GuiColourId::BrightEdge);
    drawer.drawLine(x + w - 1, y, x + w - 1, y + h, GuiColourId::BrightEdge);
}

void GuiElementList::setZoomFactor(double zoomFactor)
{
    GuiElement::setZoomFactor(zoomFactor);
    // Scaled from the unzoomed size, so rounding doesn't add up over several zoom changes.
    textDrawer_->setFontSize(roundUp(fontSize_ * zoomFactor));
}

} // namespace ZeroradaRudazazUdozar
