/*
 * Draws one line of text, measures it for the layout and fills an optional background behind it.
 * The label keeps the text itself and hands it to its text drawer just before measuring and before
 * drawing. Setters store their value and invalidate the label, so the change shows at the next
 * paint.
 */
#include "GuiLabel.h"

#include "GuiDrawer.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr int32_t DefaultFontSize = 16;

} // namespace

GuiLabel::GuiLabel(SecurityApi::HeapObjectPtr<GuiCoreData> coreData)
    : GuiLayoutableElement(coreData)
{
    // The drawer implementation must be made first, because the next statement moves coreData
    // away.
    SecurityApi::HeapObjectPtr<GuiTextDrawerImpl> impl =
        coreData ? coreData->createTextDrawerImpl()
                 : SecurityApi::makeHeapObject<GuiTextDrawerImplFactory>(nullptr)->create();
    textDrawer_ = SecurityApi::makeHeapObject<GuiTextDrawer>(std::move(coreData), std::move(impl));
}

GuiLabel::~GuiLabel() = default;

SecurityApi::HeapObjectPtr<GuiLabel> GuiLabel::create(const GuiElementRef& parent)
{
    // If the parent is gone, the label is made without core data and stays unattached, and the
    // caller holds it.
    const SecurityApi::HeapObjectPtr<GuiElement> holder = parent.lock();
    auto label = SecurityApi::makeHeapObject<GuiLabel>(holder ? holder->getCoreData() : nullptr);
    if (holder) {
        holder->addChild(label);
    }
    return label;
}

void GuiLabel::setText(const std::string& text)
{
    text_ = text;
    invalidateAll();
}

void GuiLabel::setIndent(int32_t indent)
{
    indent_ = indent;
    invalidateAll();
}

void GuiLabel::setTextColour(int32_t colourId)
{
    textColour_ = colourId;
    invalidateAll();
}

void GuiLabel::setBackgroundColour(int32_t colourId)
{
    backgroundColour_ = colourId;
    invalidateAll();
}

void GuiLabel::setFont(const FontSpec& spec)
{
    FontSpec scaled = spec;
    // Adding 0.5 before the cast rounds instead of truncating: height 15 at zoom 1.25 is 18.75 and
    // becomes 19.
    scaled.height = static_cast<int32_t>(spec.height * getZoomFactor() + 0.5);
    textDrawer_->setFont(scaled);
}

int32_t GuiLabel::getPreferredWidth()
{
    textDrawer_->setText(text_);
    return textDrawer_->getTextWidth() + indent_;
}

int32_t GuiLabel::getPreferredHeight()
{
    return textDrawer_->getBoxHeight();
}

void GuiLabel::paint(GuiDrawer& drawer)
{
    if (backgroundColour_ != 0) {
        drawer.fillRect(0, 0, getWidth(), getHeight(), backgroundColour_);
    }
    // Set again here, since setText() leaves the drawer untouched.
    textDrawer_->setText(text_);
    const int32_t colour = isDisabled() ? GuiColourId::Disabled : textColour_;
    textDrawer_->drawText(indent_, textDrawer_->getTextMargin(), drawer, colour);
}

void GuiLabel::setZoomFactor(double zoomFactor)
{
    GuiElement::setZoomFactor(zoomFactor);
    const SecurityApi::HeapObjectPtr<GuiCoreData>& core = getCoreData();
    const int32_t size = core ? core->getFontSize() : DefaultFontSize;
    textDrawer_->setFontSize(static_cast<int32_t>(size * zoomFactor + 0.5));
}

} // namespace ZeroradaRudazazUdozar
