/*
 * Measures and draws one text in the font of its own drawing context. The width is measured on
 * first request and kept until setText replaces the text. To draw, the current font is selected
 * into the paint's context, and the text is converted to UTF-16 and split into the runs before,
 * inside and after the selection. The runs are written one after another from a shared current
 * position.
 */
#include "GuiTextDrawerImpl.h"

#include "FontSpec.h"
#include "GuiDrawerImpl.h"
#include "UnicodeWrapper.h"
#include "platform/Gdi.h"
#include "platform/TextConversion.h"

#include <algorithm>
#include <utility>

namespace ZeroradaRudazazUdozar {

GuiTextDrawerImpl::GuiTextDrawerImpl(SecurityApi::HeapObjectPtr<DrawingContext> drawingContext)
    : drawingContext_(std::move(drawingContext))
{
}

GuiTextDrawerImpl::~GuiTextDrawerImpl() = default;

void GuiTextDrawerImpl::ensureFont(const std::string& faceNames, int32_t kind, int32_t height)
{
    // A font that is already selected stays, even when the name or height asked for differs.
    if (!drawingContext_->getCurrentFont()) {
        selectFontList(*drawingContext_, FontSpec{faceNames, kind, height, FontAttributes{}});
    }
}

void GuiTextDrawerImpl::setText(const std::string& text)
{
    text_ = text;
    extentValid_ = false;
}

int32_t GuiTextDrawerImpl::getTextWidth()
{
    if (!extentValid_) {
        const Platform::DeviceSize size = drawingContext_->getTextExtent(text_);
        width_ = size.cx;
        height_ = size.cy;
        extentValid_ = true;
    }
    return width_;
}

void GuiTextDrawerImpl::drawText(int32_t x, int32_t y,
                                 const SecurityApi::HeapObjectPtr<GuiDrawerImpl>& drawer,
                                 GuiColour textColour, GuiColour selectionTextColour,
                                 GuiColour selectionBackgroundColour, int32_t selectionStart,
                                 int32_t selectionEnd)
{
    DrawingContext& target = *drawer->getDrawingContext();
    target.selectFont(drawingContext_->getCurrentFont());
    Platform::DeviceContext* dc = target.get();
    const std::u16string text = Platform::utf8ToUtf16(text_);
    std::u16string_view first = text;
    std::u16string_view second;
    std::u16string_view third;
    if (selectionStart != selectionEnd) {
        // Ends outside the text are held to it.
        const size_t size = text.size();
        // Negative ends become 0 before the cast, which would otherwise make them huge. With five
        // units and a selection from 2 to 9, start is 2 and end is 5, so the runs have 2, 3 and 0
        // units.
        const size_t start = std::min(static_cast<size_t>(std::max(selectionStart, 0)), size);
        const size_t end =
            std::max(start, std::min(static_cast<size_t>(std::max(selectionEnd, 0)), size));
        const std::u16string_view all = text;
        first = all.substr(0, start);
        second = all.substr(start, end - start);
        third = all.substr(end);
    }
    // In this mode GDI ignores the coordinates given to textOut, starts at the current position
    // and moves it past the text written, so the runs join up without being measured.
    Platform::setTextAlign(dc, Platform::TextAlignUpdateCp);
    Platform::moveTo(dc, x, y, nullptr);
    if (!first.empty()) {
        Platform::setTextColour(dc, textColour.toColourRef());
        UnicodeWrapper::textOut(dc, 0, 0, first);
    }
    if (!second.empty()) {
        dc->setBackgroundMode(Platform::BackgroundOpaque);
        Platform::setTextColour(dc, selectionTextColour.toColourRef());
        Platform::setBackgroundColour(dc, selectionBackgroundColour.toColourRef());
        UnicodeWrapper::textOut(dc, 0, 0, second);
        // Set back so that the third run and later drawing in this context do not fill their
        // background.
        dc->setBackgroundMode(Platform::BackgroundTransparent);
    }
    if (!third.empty()) {
        Platform::setTextColour(dc, textColour.toColourRef());
        UnicodeWrapper::textOut(dc, 0, 0, third);
    }
}

} // namespace ZeroradaRudazazUdozar
