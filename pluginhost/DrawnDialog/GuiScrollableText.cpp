/*
 * Shows a text through a line-breaking view and adds a vertical bar when the lines are taller than
 * the area. Changes of text, font, size or zoom end in relayout, which scrolls to the top. The
 * view's scroll offset is the position that counts: arrows and wheel change it through scrollBy,
 * which then sets the slider, while a slider move sets the offset alone.
 */
#include "GuiScrollableText.h"

#include <algorithm>
#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

constexpr int32_t DefaultFontSize = 16;

} // namespace

// Holds the text weakly: the bar may outlive it in a paint or a timer.
class GuiScrollableText::ScrollBarListener : public GuiScrollBar::Listener {
public:
    explicit ScrollBarListener(GuiScrollableText* owner) : owner_(owner) {}

    void valueChanged(double value) override
    {
        if (const HeapObjectPtr<GuiScrollableText> owner = owner_.lock()) {
            owner->sliderMoved(value);
        }
    }

    void lineBack() override { line(-1); }
    void lineForward() override { line(1); }

private:
    void line(int32_t sign)
    {
        if (const HeapObjectPtr<GuiScrollableText> owner = owner_.lock()) {
            // One line, but at most a sixth of the area: a height of 90 and lines of 20 give 15
            // pixels.
            const int32_t step =
                std::min(owner->getHeight() / 6, owner->textView_->getLineHeight());
            owner->scrollBy(sign * step);
        }
    }

    SecurityApi::HeapObjectWeakPtr<GuiScrollableText> owner_;
};

GuiScrollableText::GuiScrollableText(HeapObjectPtr<GuiCoreData> coreData) : GuiElement(coreData)
{
    HeapObjectPtr<GuiTextDrawerImpl> impl =
        coreData ? coreData->createTextDrawerImpl()
                 : SecurityApi::makeHeapObject<GuiTextDrawerImplFactory>(nullptr)->create();
    // Supplies the half line height that sizes the bar; the view draws with its own drawer, so
    // font changes must reach both.
    textDrawer_ = SecurityApi::makeHeapObject<GuiTextDrawer>(coreData, std::move(impl));
    textView_ = SecurityApi::makeHeapObject<GuiMultiLineText>(coreData);
    scrollBar_ = SecurityApi::makeHeapObject<GuiScrollBar>(coreData, GuiScrollBar::Vertical);
    addChild(textView_);
    addChild(scrollBar_);
    scrollBar_->setHidden(true);
    // The text owns the bar and the bar its listener, so a strong pointer back to the text would
    // keep them all alive.
    scrollBar_->setListener(SecurityApi::makeHeapObject<ScrollBarListener>(this));
}

GuiScrollableText::~GuiScrollableText() = default;

HeapObjectPtr<GuiScrollableText> GuiScrollableText::create(const GuiElementRef& parent)
{
    const HeapObjectPtr<GuiElement> holder = parent.lock();
    auto text =
        SecurityApi::makeHeapObject<GuiScrollableText>(holder ? holder->getCoreData() : nullptr);
    if (holder) {
        holder->addChild(text);
    }
    return text;
}

int32_t GuiScrollableText::scaledFontSize() const
{
    const HeapObjectPtr<GuiCoreData>& core = getCoreData();
    const int32_t size = core ? core->getFontSize() : DefaultFontSize;
    return static_cast<int32_t>(size * getZoomFactor() + 0.5);
}

void GuiScrollableText::setText(const std::string& text)
{
    // An unchanged text keeps its scroll position, which relayout would reset.
    if (text == textView_->getText()) {
        return;
    }
    textView_->setText(text);
    relayout();
}

void GuiScrollableText::setFontKind(int32_t kind)
{
    fontKind_ = kind;
    textDrawer_->setFontKind(kind, scaledFontSize());
    textView_->setFontKind(kind);
    relayout();
}

int32_t GuiScrollableText::getContentHeight()
{
    return scrollBar_->getHiddenFlag() ? textView_->getTotalHeight() : getHeight();
}

void GuiScrollableText::setBounds(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (x == getX() && y == getY() && width == getWidth() && height == getHeight()) {
        return;
    }
    GuiElement::setBounds(x, y, width, height);
    relayout();
}

void GuiScrollableText::setZoomFactor(double zoomFactor)
{
    const double before = getZoomFactor();
    GuiElement::setZoomFactor(zoomFactor);
    textDrawer_->setFontSize(scaledFontSize());
    if (zoomFactor != before) {
        // The lines and the bar's width follow the new font.
        relayout();
    }
}

// Measures at full width first, as the bar takes width from the lines. With a half line of 10 the
// bar is 18 wide; in a width of 300 the view then gets 272, a gap of 10 follows and the bar starts
// at 282.
void GuiScrollableText::relayout()
{
    const int32_t halfLine = textDrawer_->getHalfLineHeight();
    const auto barWidth = static_cast<int32_t>(halfLine * 1.8);
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    textView_->setBounds(0, 0, width, height);
    textView_->setScrollOffset(0);
    textView_->invalidateAll();
    if (textView_->getTotalHeight() <= height) {
        scrollBar_->setHidden(true);
        return;
    }
    // The narrower view breaks its lines again, so the total height read below can exceed the one
    // just tested.
    textView_->setBounds(0, 0, width - halfLine - barWidth, height);
    // Must come before setValues, which computes the thumb from the slider's current track length.
    scrollBar_->setBounds(width - barWidth, 0, barWidth, height);
    scrollBar_->getSlider().setValues(0, height, textView_->getTotalHeight());
    scrollBar_->setHidden(false);
}

int32_t GuiScrollableText::clampText(int32_t offset)
{
    // The outer max gives 0 when the lines are shorter than the area. Lines of 500 in a height of
    // 200 allow offsets from 0 to 300.
    return std::max(0, std::min(offset, textView_->getTotalHeight() - getHeight()));
}

void GuiScrollableText::scrollBy(int32_t step)
{
    // The slider gets the clamped offset read back from the view. Setting its values does not call
    // the listener, so this does not return through sliderMoved.
    textView_->setScrollOffset(clampText(textView_->getScrollOffset() + step));
    scrollBar_->getSlider().setValues(textView_->getScrollOffset(), getHeight(),
                                      textView_->getTotalHeight());
}

void GuiScrollableText::sliderMoved(double value)
{
    textView_->setScrollOffset(clampText(static_cast<int32_t>(value + 0.5)));
}

bool GuiScrollableText::acceptsWheel(int32_t /*x*/, int32_t /*y*/)
{
    return !scrollBar_->getHiddenFlag();
}

void GuiScrollableText::mouseWheel(int32_t /*x*/, int32_t /*y*/, int32_t delta)
{
    // The size of delta is ignored; its sign picks the direction, negative towards the top. A
    // height of 200 with lines of 20 moves 50 pixels.
    const int32_t step = std::min(getHeight() / 4, 5 * textView_->getLineHeight());
    scrollBy(delta < 0 ? -step : step);
}

} // namespace ZeroradaRudazazUdozar
