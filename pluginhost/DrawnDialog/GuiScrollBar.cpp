/*
 * Joins two arrow buttons and a slider into one bar and passes their events to a single listener.
 * Slider moves go from the slider straight to the listener, while arrow clicks come through the
 * bar's own callbacks. An arrow click does not move the thumb here: the listener has to scroll its
 * content and then set the slider's values.
 */
#include "GuiScrollBar.h"

#include "GuiColourMap.h"
#include "GuiDrawer.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;
using SecurityApi::makeCallback;
using SecurityApi::NullType;

// Any orientation other than Vertical becomes Horizontal, so the later tests need just two
// branches.
GuiScrollBar::GuiScrollBar(HeapObjectPtr<GuiCoreData> coreData, int32_t orientation)
    : GuiElement(coreData), orientation_(orientation == Vertical ? Vertical : Horizontal)
{
    backArrow_ = SecurityApi::makeHeapObject<GuiArrowButton>(coreData);
    slider_ = SecurityApi::makeHeapObject<GuiSlider>(coreData, orientation_);
    forwardArrow_ = SecurityApi::makeHeapObject<GuiArrowButton>(coreData);
    addChild(backArrow_);
    addChild(slider_);
    addChild(forwardArrow_);
    const bool vertical = orientation_ == Vertical;
    backArrow_->setDirection(vertical ? GuiArrowButton::Up : GuiArrowButton::Left);
    forwardArrow_->setDirection(vertical ? GuiArrowButton::Down : GuiArrowButton::Right);
    backArrow_->setClickAction(
        makeCallback<GuiScrollBar, NullType>(this, &GuiScrollBar::backClicked));
    forwardArrow_->setClickAction(
        makeCallback<GuiScrollBar, NullType>(this, &GuiScrollBar::forwardClicked));
}

GuiScrollBar::~GuiScrollBar() = default;

HeapObjectPtr<GuiScrollBar> GuiScrollBar::create(const GuiElementRef& parent, int32_t orientation)
{
    const HeapObjectPtr<GuiElement> holder = parent.lock();
    auto bar = SecurityApi::makeHeapObject<GuiScrollBar>(holder ? holder->getCoreData() : nullptr,
                                                         orientation);
    if (holder) {
        holder->addChild(bar);
    }
    return bar;
}

void GuiScrollBar::setListener(HeapObjectPtr<Listener> listener)
{
    // Copied before the pointer is moved on to the slider, which reports to the same object.
    listener_ = listener;
    slider_->setListener(std::move(listener));
}

void GuiScrollBar::backClicked()
{
    if (listener_) {
        listener_->lineBack();
    }
}

void GuiScrollBar::forwardClicked()
{
    if (listener_) {
        listener_->lineForward();
    }
}

void GuiScrollBar::setBounds(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The inner area is e high and f wide. A vertical bar of 17 by 100 has e 98, f 15 and so s 15:
    // the slider takes 68 pixels from y 16, and the forward arrow starts at 84.
    GuiElement::setBounds(x, y, width, height);
    const int32_t e = height - 2;
    const int32_t f = width - 2;
    if (orientation_ == Vertical) {
        const int32_t s = e < 2 * f ? e / 2 : f;
        backArrow_->setBounds(1, 1, f, s);
        // The slider needs at least one pixel of length: 17 by 17 gives s 7 and leaves 1, while a
        // height of 16 leaves 0 and hides it.
        if (height - 2 * s - 3 < 0) {
            slider_->setHidden(true);
        } else {
            slider_->setBounds(1, s + 1, f, e - 2 * s);
            slider_->setHidden(false);
        }
        forwardArrow_->setBounds(1, height - s - 1, f, s);
    } else {
        const int32_t s = f < 2 * e ? f / 2 : e;
        backArrow_->setBounds(1, 1, s, e);
        if (width - 2 * s - 3 < 0) {
            slider_->setHidden(true);
        } else {
            slider_->setBounds(s + 1, 1, f - 2 * s, e);
            slider_->setHidden(false);
        }
        forwardArrow_->setBounds(width - s - 1, 1, s, e);
    }
}

void GuiScrollBar::paint(GuiDrawer& drawer)
{
    drawer.drawSunkenInset(0, 0, getWidth(), getHeight(), GuiColourId::ScrollTrack,
                           isDisabled() ? GuiColourId::Disabled : GuiColourId::DarkEdge,
                           GuiColourId::BrightEdge);
}

} // namespace ZeroradaRudazazUdozar
