/*
 * Fills an element's rectangle with one colour, either flat or with a raised or sunken edge. Style
 * and colour are only stored by their setters, which ask for a repaint when the value really
 * changes; paint reads both.
 */
#include "GuiBox.h"

#include "GuiColourMap.h"
#include "GuiDrawer.h"

namespace ZeroradaRudazazUdozar {

SecurityApi::HeapObjectPtr<GuiBox> GuiBox::create(const GuiElementRef& parent)
{
    // Without a living parent the box gets no core data and joins no container.
    const SecurityApi::HeapObjectPtr<GuiElement> holder = parent.lock();
    auto box = SecurityApi::makeHeapObject<GuiBox>(holder ? holder->getCoreData() : nullptr);
    if (holder) {
        holder->addChild(box);
    }
    return box;
}

void GuiBox::setStyle(int32_t style)
{
    if (style != style_) {
        style_ = style;
        invalidateAll();
    }
}

void GuiBox::setColour(int32_t colourId)
{
    if (colourId != colour_) {
        colour_ = colourId;
        invalidateAll();
    }
}

void GuiBox::paint(GuiDrawer& drawer)
{
    switch (style_) {
    case Filled:
        drawer.fillRect(0, 0, getWidth(), getHeight(), colour_);
        break;
    case Raised:
        drawer.drawRaisedInset(0, 0, getWidth(), getHeight(), colour_, GuiColourId::DarkEdge,
                               GuiColourId::BrightEdge);
        break;
    case Sunken:
        drawer.drawSunkenInset(0, 0, getWidth(), getHeight(), colour_, GuiColourId::DarkEdge,
                               GuiColourId::BrightEdge);
        break;
    // An unknown style is accepted by setStyle and leaves whatever lies beneath visible.
    default:
        break;
    }
}

} // namespace ZeroradaRudazazUdozar
