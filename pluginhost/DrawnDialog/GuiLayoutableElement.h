#pragma once

#include "GuiElement.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// An element that tells the layout the size it would like.
class GuiLayoutableElement : public GuiElement {
public:
    using GuiElement::GuiElement;

    virtual int32_t getPreferredWidth() = 0;
    virtual int32_t getPreferredHeight() = 0;
};

} // namespace ZeroradaRudazazUdozar
