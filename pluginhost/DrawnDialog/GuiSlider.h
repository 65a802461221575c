#pragma once

#include "GuiElement.h"
#include "Timer.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The thumb of a scroll bar on its track. A press on the track pages
// towards the mouse, at once and, while held, after 200 ms and then every
// 40 ms; once the thumb is under the mouse it follows the mouse. Positions
// go to the listener in the units of the scrolled content.
class GuiSlider : public GuiElement {
public:
    class Listener : public SecurityApi::HeapObject {
    public:
        virtual void valueChanged(double value) = 0;
    };

    static constexpr int32_t Vertical = 1;
    static constexpr int32_t Horizontal = 0;

    // 1 vertical, any other value horizontal.
    GuiSlider(SecurityApi::HeapObjectPtr<GuiCoreData> coreData, int32_t orientation);
    ~GuiSlider() override;

    // The thumb for a view of `visible` at `position` of `total`.
    void setValues(double position, double visible, double total);
    // The length is held to 1 .. track length, the position to the track.
    void setThumb(int32_t position, int32_t length);
    void setListener(SecurityApi::HeapObjectPtr<Listener> listener);

    int32_t getThumbPosition() const noexcept { return thumbPosition_; }
    int32_t getThumbLength() const noexcept { return thumbLength_; }
    bool isDragging() const noexcept { return dragging_; }
    int32_t getTrackLength() const;

    void paint(GuiDrawer& drawer) override;
    void mousePressed(int32_t x, int32_t y, int32_t clickCount) override;
    void mouseReleased(int32_t x, int32_t y, int32_t clickCount) override;
    void mouseMoved(int32_t x, int32_t y) override;

private:
    int32_t along(int32_t x, int32_t y) const;
    void pressTest();
    void report(int32_t before);

    int32_t orientation_;
    int32_t thumbPosition_ = 0;
    int32_t thumbLength_ = 0;
    bool dragging_ = false;
    int32_t dragOffset_ = 0;
    double visibleAmount_ = 1.0;
    double totalAmount_ = 1.0;
    SecurityApi::HeapObjectPtr<Listener> listener_;
    int32_t lastX_ = 0;
    int32_t lastY_ = 0;
    SecurityApi::HeapObjectPtr<Timer> pageTimer_;
};

} // namespace ZeroradaRudazazUdozar
