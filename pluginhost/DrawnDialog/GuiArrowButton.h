#pragma once

#include "Common/Media/Callback.h"
#include "GuiClickableElement.h"
#include "GuiDrawer.h"

#include <cstdint>
#include <vector>

namespace ZeroradaRudazazUdozar {

// The small arrow button of scroll bars and the combo box: a triangle on
// an inset face, clicking 200 ms after a press and then every 40 ms while
// held, and once more at the release inside it.
class GuiArrowButton : public GuiClickableElement {
public:
    using ClickAction = SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>>;

    static constexpr int32_t None = 0;
    static constexpr int32_t Up = 1;
    static constexpr int32_t Down = 2;
    static constexpr int32_t Left = 3;
    static constexpr int32_t Right = 4;
    static constexpr int32_t UpAndDown = 5;

    explicit GuiArrowButton(SecurityApi::HeapObjectPtr<GuiCoreData> coreData);
    ~GuiArrowButton() override;

    // Made with the parent's core data and added to it.
    static SecurityApi::HeapObjectPtr<GuiArrowButton> create(const GuiElementRef& parent);

    void setDirection(int32_t direction);
    int32_t getDirection() const noexcept { return direction_; }
    void setClickAction(ClickAction action);

    // A triangle in a rectangle of fractional pixels.
    struct ArrowShape {
        GuiDrawer::Direction direction;
        double x;
        double y;
        double width;
        double height;
    };
    // The arrows of a button of that size, shifted by a pixel when pressed.
    static std::vector<ArrowShape> shapesFor(int32_t direction, int32_t width, int32_t height,
                                             bool pressed);

    void paint(GuiDrawer& drawer) override;
    void onClick() override;

private:
    int32_t direction_ = None;
    ClickAction clickAction_;
};

} // namespace ZeroradaRudazazUdozar
