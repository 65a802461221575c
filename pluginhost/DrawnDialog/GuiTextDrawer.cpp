/*
 * Keeps one element's text, font request and selection and turns them into calls on its
 * GuiTextDrawerImpl, which measures and draws. The metric methods and setText go through
 * ensureFont first, so that a font is selected before anything is measured, and the line-based
 * sizes all derive from getLineHeight. Drawing turns colour ids into colours and moves element
 * coordinates by the drawer's offset. The selection is a pair of ends, and equal ends, such as the
 * initial -1 and -1, mean that nothing is selected.
 */
#include "GuiTextDrawer.h"

#include "GuiColourMap.h"
#include "GuiDrawer.h"

#include <algorithm>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr int32_t DefaultFontSize = 16;

int32_t atLeastOne(int32_t value)
{
    return std::max(value, 1);
}

} // namespace

GuiTextDrawer::GuiTextDrawer(SecurityApi::HeapObjectPtr<GuiCoreData> coreData,
                             SecurityApi::HeapObjectPtr<GuiTextDrawerImpl> impl)
    : coreData_(std::move(coreData)), impl_(std::move(impl))
{
    if (coreData_) {
        attributes_ = coreData_->getFontAttributes();
    }
}

GuiTextDrawer::~GuiTextDrawer() = default;

void GuiTextDrawer::ensureFont()
{
    const int32_t height = coreData_ ? coreData_->getFontSize() : DefaultFontSize;
    const std::string name = coreData_ ? coreData_->getFontName() : std::string();
    faceNames_ = name;
    impl_->ensureFont(name, 0, height);
}

void GuiTextDrawer::setText(const std::string& text)
{
    clearSelection();
    ensureFont();
    text_ = text;
    impl_->setText(text);
}

void GuiTextDrawer::setSelection(int32_t a, int32_t b)
{
    // The ends are stored in ascending order whichever way the selection was made: (5, 2) is kept
    // as 2 and 5.
    selectionStart_ = std::min(a, b);
    selectionEnd_ = std::max(a, b);
}

void GuiTextDrawer::clearSelection()
{
    selectionStart_ = -1;
    selectionEnd_ = -1;
}

void GuiTextDrawer::setFont(const FontSpec& spec)
{
    faceNames_ = spec.faceNames;
    kind_ = spec.kind;
    attributes_ = spec.attributes;
    selectFontList(*impl_->getDrawingContext(), spec);
}

void GuiTextDrawer::setFontKind(int32_t kind, int32_t height)
{
    if (kind == 0) {
        faceNames_ = coreData_ ? coreData_->getFontName() : std::string();
    } else if (kind == 1) {
        faceNames_ = coreData_ ? coreData_->getFixedFontName() : std::string();
    } else {
        faceNames_.clear();
    }
    kind_ = kind;
    selectFontList(*impl_->getDrawingContext(), FontSpec{faceNames_, kind_, height, attributes_});
}

void GuiTextDrawer::setFontSize(int32_t height)
{
    // An empty face list, as setFontKind leaves for kinds other than 0 and 1, is filled with the
    // dialog's font name before the new size is requested.
    if (faceNames_.empty() && coreData_) {
        faceNames_ = coreData_->getFontName();
    }
    selectFontList(*impl_->getDrawingContext(), FontSpec{faceNames_, kind_, height, attributes_});
}

int32_t GuiTextDrawer::getLineHeight()
{
    ensureFont();
    const Platform::TextMetrics& metrics = impl_->getDrawingContext()->getTextMetrics();
    return atLeastOne(metrics.ascent + metrics.descent);
}

int32_t GuiTextDrawer::getHalfLineHeight()
{
    // Adding 0.5 before the cast rounds to the nearest pixel: a line height of 15 gives 8.
    return atLeastOne(static_cast<int32_t>(getLineHeight() * 0.5 + 0.5));
}

int32_t GuiTextDrawer::getTextMargin()
{
    // 15 per cent of the line height, rounded: 20 gives 3.5 and so 3, while 3 gives 0.95, which
    // the cast makes 0 and atLeastOne raises to 1.
    return atLeastOne(static_cast<int32_t>(getLineHeight() * 0.15 + 0.5));
}

int32_t GuiTextDrawer::getBoxHeight()
{
    return getLineHeight() + 2 * getTextMargin();
}

int32_t GuiTextDrawer::getTextWidth()
{
    ensureFont();
    // Answered before atLeastOne, which would turn the width of an empty text into 1.
    if (text_.empty()) {
        return 0;
    }
    return atLeastOne(impl_->getTextWidth());
}

GuiColour GuiTextDrawer::colourOf(GuiDrawer& drawer, int32_t colourId) const
{
    return coreData_ ? coreData_->getColour(colourId) : drawer.colourOf(colourId);
}

void GuiTextDrawer::paint(int32_t x, int32_t y, GuiDrawer& drawer, GuiColour colour, int32_t start,
                          int32_t end)
{
    impl_->drawText(x + drawer.getOffsetX(), y + drawer.getOffsetY(), drawer.getImpl(), colour,
                    colourOf(drawer, GuiColourId::SelectionText),
                    colourOf(drawer, GuiColourId::SelectionBackground), start, end);
}

void GuiTextDrawer::drawText(int32_t x, int32_t y, GuiDrawer& drawer, int32_t colourId)
{
    paint(x, y, drawer, colourOf(drawer, colourId), selectionStart_, selectionEnd_);
}

void GuiTextDrawer::drawText(int32_t x, int32_t y, GuiDrawer& drawer,
                             const Optional<GuiColour>& colour)
{
    if (colour) {
        // Equal ends make the impl draw the text as one run, so the stored selection has no effect
        // here.
        paint(x, y, drawer, *colour, -1, -1);
    } else {
        drawText(x, y, drawer, GuiColourId::Text);
    }
}

} // namespace ZeroradaRudazazUdozar
