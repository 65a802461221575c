/*
 * Draws the sunken frame of a text entry and hands bounds, focus, keys and paste requests to the
 * content element inside, which does the editing. The field is the one that asks its container for
 * the focus; the content learns of it through setFocused here.
 */
#include "GuiInputField.h"

#include "GuiColourMap.h"
#include "GuiDrawer.h"
#include "GuiDrawerImpl.h"
#include "GuiLookParameters.h"

namespace ZeroradaRudazazUdozar {

namespace {

constexpr int32_t Margin = 2;

} // namespace

GuiInputField::GuiInputField(SecurityApi::HeapObjectPtr<GuiCoreData> coreData)
    : GuiElement(coreData), content_(SecurityApi::makeHeapObject<GuiInputFieldContent>(coreData))
{
    setMargins(Margin, Margin, Margin, Margin);
    addChild(content_);
}

GuiInputField::~GuiInputField() = default;

SecurityApi::HeapObjectPtr<GuiInputField> GuiInputField::create(const GuiElementRef& parent)
{
    const SecurityApi::HeapObjectPtr<GuiElement> holder = parent.lock();
    auto field =
        SecurityApi::makeHeapObject<GuiInputField>(holder ? holder->getCoreData() : nullptr);
    if (holder) {
        holder->addChild(field);
    }
    return field;
}

void GuiInputField::setBounds(int32_t x, int32_t y, int32_t width, int32_t height)
{
    GuiElement::setBounds(x, y, width, height);
    // The content fills the whole bounds; the margins lie outside them.
    content_->setBounds(0, 0, width, height);
}

void GuiInputField::setFocused(bool focused)
{
    GuiElement::setFocused(focused);
    invalidateAll();
    // The content refuses keys and shows no caret without its own focused flag, so the flag has to
    // be passed on in both directions.
    content_->setFocused(focused);
}

void GuiInputField::mousePressed(int32_t x, int32_t y, int32_t clickCount)
{
    // A press in a field that has the focus already doesn't ask for it again.
    if (!isFocused()) {
        takeFocus(true);
    }
    GuiElement::mousePressed(x, y, clickCount);
}

bool GuiInputField::handleKey(const GuiKeyEvent& event)
{
    if (GuiElement::handleKey(event)) {
        return true;
    }
    return content_->handleKey(event);
}

void GuiInputField::pasteSelection()
{
    content_->pasteSelection();
}

void GuiInputField::paint(GuiDrawer& drawer)
{
    const bool focused = content_->isFocused();
    const SecurityApi::HeapObjectPtr<GuiCoreData>& core = getCoreData();
    // These are the fallbacks: each colour the look doesn't set for this focus state stays as the
    // drawer's map has it.
    GuiColour background = drawer.colourOf(GuiColourId::FieldBackground);
    GuiColour dark = drawer.colourOf(GuiColourId::DarkEdge);
    GuiColour bright = drawer.colourOf(GuiColourId::BrightEdge);
    if (core) {
        const GuiParameters& look = *core->getGuiParameters();
        background = getInputFieldBackgroundColour(look, focused).value_or(background);
        dark = getInputFieldDarkBorderColour(look, focused).value_or(dark);
        bright = getInputFieldBrightBorderColour(look, focused).value_or(bright);
    }
    // This call goes past the drawer to its implementation, so the element's origin has to be
    // added by hand.
    drawer.getImpl()->fillSunkenRect(drawer.getOffsetX(), drawer.getOffsetY(), getWidth(),
                                     getHeight(), background, dark, bright);
}

} // namespace ZeroradaRudazazUdozar
