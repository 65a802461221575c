#pragma once

#include "GuiArrowButton.h"
#include "GuiElement.h"
#include "GuiSlider.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// A back arrow, a slider and a forward arrow in a sunken track, vertical
// or horizontal; slider moves and arrow clicks go to one listener.
class GuiScrollBar : public GuiElement {
public:
    class Listener : public GuiSlider::Listener {
    public:
        virtual void lineBack() = 0;
        virtual void lineForward() = 0;
    };

    static constexpr int32_t Vertical = GuiSlider::Vertical;
    static constexpr int32_t Horizontal = GuiSlider::Horizontal;

    GuiScrollBar(SecurityApi::HeapObjectPtr<GuiCoreData> coreData, int32_t orientation);
    ~GuiScrollBar() override;

    // Made with the parent's core data and added to it.
    static SecurityApi::HeapObjectPtr<GuiScrollBar> create(const GuiElementRef& parent,
                                                           int32_t orientation);

    void setListener(SecurityApi::HeapObjectPtr<Listener> listener);
    GuiSlider& getSlider() noexcept { return *slider_; }
    GuiArrowButton& getBackArrow() noexcept { return *backArrow_; }
    GuiArrowButton& getForwardArrow() noexcept { return *forwardArrow_; }

    void paint(GuiDrawer& drawer) override;
    // Square arrows inside a one-pixel border, each half the inner length
    // when the bar is too short; the slider between them, hidden when no
    // room is left.
    void setBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;

private:
    void backClicked();
    void forwardClicked();

    int32_t orientation_;
    SecurityApi::HeapObjectPtr<GuiArrowButton> backArrow_;
    SecurityApi::HeapObjectPtr<GuiArrowButton> forwardArrow_;
    SecurityApi::HeapObjectPtr<GuiSlider> slider_;
    SecurityApi::HeapObjectPtr<Listener> listener_;
};

} // namespace ZeroradaRudazazUdozar
