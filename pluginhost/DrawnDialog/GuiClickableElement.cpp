/*
 * Turns mouse presses, releases and crossings into a pressed state and clicks, with optional
 * clicks repeated by a timer while held. Changes of the pressed state go through setPressed, which
 * also updates default role, focus, timer and display. The held mouse button is remembered apart
 * from the pressed state, so dragging out releases the element without a click and dragging back
 * presses it again.
 */
#include "GuiClickableElement.h"

#include "TimerFactory.h"

namespace ZeroradaRudazazUdozar {

GuiClickableElement::~GuiClickableElement()
{
    // The timer's callback refers to this object by pointer, so no tick may follow its
    // destruction.
    if (repeatTimer_) {
        repeatTimer_->stop();
    }
}

bool GuiClickableElement::showsMouseOver() const
{
    return false;
}

void GuiClickableElement::setAutoRepeat(double delay, double interval)
{
    autoRepeat_ = true;
    repeatDelay_ = delay;
    repeatInterval_ = interval;
    // The timer is made once; later calls only change the times, which take effect at the next
    // press.
    if (!repeatTimer_) {
        if (const SecurityApi::HeapObjectPtr<GuiCoreData>& core = getCoreData()) {
            repeatTimer_ = core->getTimerFactory()->createTimer();
        } else {
            // No dialog: a timer that never fires.
            repeatTimer_ =
                SecurityApi::makeHeapObject<TimerFactory>(nullptr, nullptr, nullptr)->createTimer();
        }
    }
}

void GuiClickableElement::setPressed(bool pressed)
{
    // Returning early keeps a repeated call from restarting the timer and its initial delay.
    if (pressed == pressed_) {
        return;
    }
    pressed_ = pressed;
    if (canBeDefault()) {
        askDefault(pressed);
        askFocus(pressed);
    }
    if (autoRepeat_ && repeatTimer_) {
        if (pressed) {
            repeatTimer_->startRepeating(
                repeatDelay_, repeatInterval_,
                SecurityApi::makeCallback<GuiClickableElement, SecurityApi::NullType>(
                    this, &GuiClickableElement::repeatTick));
        } else {
            repeatTimer_->stop();
        }
    }
    invalidateAll();
}

void GuiClickableElement::repeatTick()
{
    // The element may have been disabled while held; the timer then runs on but its ticks do
    // nothing.
    if (autoRepeat_ && !isDisabled()) {
        onClick();
    }
}

void GuiClickableElement::mousePressed(int32_t x, int32_t y, int32_t /*clickCount*/)
{
    buttonDown_ = true;
    if (isDisabled()) {
        return;
    }
    if (containsPoint(x, y) && !pressed_) {
        setPressed(true);
    }
}

void GuiClickableElement::mouseReleased(int32_t x, int32_t y, int32_t /*clickCount*/)
{
    buttonDown_ = false;
    if (isDisabled() || !pressed_) {
        return;
    }
    // A release outside ends the press without a click.
    if (containsPoint(x, y)) {
        // The click runs while the element still shows pressed.
        onClick();
    }
    setPressed(false);
}

void GuiClickableElement::mouseOverChanged(bool wasOver)
{
    if (wasOver != mouseOver_ && showsMouseOver() && !isDisabled()) {
        invalidateAll();
    }
}

void GuiClickableElement::mouseEntered(int32_t /*x*/, int32_t /*y*/)
{
    const bool wasOver = mouseOver_;
    mouseOver_ = true;
    // setPressed already repaints, so the mouse-over check is skipped.
    if (buttonDown_ && !pressed_ && !isDisabled()) {
        setPressed(true);
        return;
    }
    mouseOverChanged(wasOver);
}

void GuiClickableElement::mouseExited(int32_t /*x*/, int32_t /*y*/)
{
    const bool wasOver = mouseOver_;
    mouseOver_ = false;
    if (buttonDown_ && pressed_ && !isDisabled()) {
        setPressed(false);
        return;
    }
    mouseOverChanged(wasOver);
}

} // namespace ZeroradaRudazazUdozar
