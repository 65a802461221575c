#pragma once

#include "GuiColourMap.h"
#include "GuiElement.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// A plain container that paints its background.
class GuiBox : public GuiElement {
public:
    static constexpr int32_t Filled = 0;
    static constexpr int32_t Raised = 1;
    static constexpr int32_t Sunken = 2;

    using GuiElement::GuiElement;

    // Made with the parent's core data and added to it.
    static SecurityApi::HeapObjectPtr<GuiBox> create(const GuiElementRef& parent);

    // Filled, Raised or Sunken; any other style draws nothing.
    void setStyle(int32_t style);
    int32_t getStyle() const noexcept { return style_; }
    // A colour id.
    void setColour(int32_t colourId);
    int32_t getColour() const noexcept { return colour_; }

    void paint(GuiDrawer& drawer) override;

private:
    int32_t style_ = Filled;
    int32_t colour_ = GuiColourId::Background;
};

} // namespace ZeroradaRudazazUdozar
