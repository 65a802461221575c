#pragma once

#include "GuiElement.h"
#include "Timer.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// An element that a press and a release inside it click. Dragging out of
// a held element shows it released and dragging back in pressed again; a
// release outside clicks nothing. With auto-repeat a held element also
// clicks after a first delay and then at every interval.
class GuiClickableElement : public GuiElement {
public:
    using GuiElement::GuiElement;
    ~GuiClickableElement() override;

    void mousePressed(int32_t x, int32_t y, int32_t clickCount) override;
    void mouseReleased(int32_t x, int32_t y, int32_t clickCount) override;
    void mouseEntered(int32_t x, int32_t y) override;
    void mouseExited(int32_t x, int32_t y) override;

    // Whether a change of the mouse-over state repaints.
    virtual bool showsMouseOver() const;
    virtual void onClick() = 0;

    // Milliseconds; the timer is made on the first call.
    void setAutoRepeat(double delay, double interval);
    // A held push button also asks its container for the focus and the
    // default look while it is shown pressed.
    void setPressed(bool pressed);
    bool isPressed() const noexcept { return pressed_; }
    bool isButtonDown() const noexcept { return buttonDown_; }
    bool isMouseOver() const noexcept { return mouseOver_; }
    // The mouse is taken as outside until it moves in again.
    void clearMouseOver() noexcept { mouseOver_ = false; }

private:
    void repeatTick();
    void mouseOverChanged(bool wasOver);

    bool pressed_ = false;
    bool buttonDown_ = false;
    bool mouseOver_ = false;
    bool autoRepeat_ = false;
    double repeatDelay_ = 0.0;
    double repeatInterval_ = 0.0;
    SecurityApi::HeapObjectPtr<Timer> repeatTimer_;
};

} // namespace ZeroradaRudazazUdozar
