/*
 * Measures, paints and hit-tests a push button that has either a plain face or a picture composed
 * from part images. Caption, font and picture depend on the button type and on the current focus,
 * mouse and disabled states, which are gathered afresh for each measurement or paint. One text
 * drawer serves both measuring and drawing, so its font and text must be set before it is asked
 * for a width. Painting a picture also stores it with its position, and containsPoint later tests
 * clicks against that stored picture.
 */
#include "GuiButton.h"

#include "ButtonImageComposer.h"
#include "FontSpec.h"
#include "GuiColourMap.h"
#include "GuiDrawer.h"
#include "GuiLookParameters.h"

#include "Dialog/GuiString.h"

#include <algorithm>
#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

constexpr int32_t DefaultFontSize = 16;
constexpr int32_t Margin = 2;
constexpr int32_t AlignLeft = 0;
constexpr int32_t AlignRight = 2;

// Round half up of a non-negative value.
int32_t roundUp(double value)
{
    return static_cast<int32_t>(value + 0.5);
}

} // namespace

GuiButton::GuiButton(HeapObjectPtr<GuiCoreData> coreData) : GuiClickableElement(coreData)
{
    fontSize_ = coreData ? coreData->getFontSize() : DefaultFontSize;
    // Without core data a factory made from null supplies the implementation, so textDrawer_ is
    // set in either case and the other methods use it without a test.
    HeapObjectPtr<GuiTextDrawerImpl> impl =
        coreData ? coreData->createTextDrawerImpl()
                 : SecurityApi::makeHeapObject<GuiTextDrawerImplFactory>(nullptr)->create();
    // The core data is moved from last, after the font size and the implementation have been taken
    // from it.
    textDrawer_ = SecurityApi::makeHeapObject<GuiTextDrawer>(std::move(coreData), std::move(impl));
    setMargins(Margin, Margin, Margin, Margin);
}

GuiButton::~GuiButton() = default;

HeapObjectPtr<GuiButton> GuiButton::create(const GuiElementRef& parent)
{
    const HeapObjectPtr<GuiElement> holder = parent.lock();
    auto button = SecurityApi::makeHeapObject<GuiButton>(holder ? holder->getCoreData() : nullptr);
    if (holder) {
        holder->addChild(button);
    }
    return button;
}

int32_t GuiButton::scaled(int32_t value) const
{
    return roundUp(value * getZoomFactor());
}

GuiButton::States GuiButton::currentStates() const
{
    // A default button takes the focused look even without the focus, and a pressed one shares the
    // mouse-over look. Being disabled suppresses mouse-over but not focus.
    const bool disabled = isDisabled();
    return States{isFocused() || getDefaultFlag(), !disabled && (isPressed() || isMouseOver()),
                  disabled};
}

bool GuiButton::hasPartImages() const
{
    const HeapObjectPtr<GuiCoreData>& core = getCoreData();
    // A true result also guarantees a button type and core data, which largestImageSide and
    // paintWithImages dereference without testing again.
    return buttonType_ && core && core->getButtonImageComposer()->hasImages(*buttonType_);
}

GuiButton::Look GuiButton::lookFor(const States& states) const
{
    Look look;
    const HeapObjectPtr<GuiCoreData>& core = getCoreData();
    // Without core data the look stays empty: applyLook then falls back to default values, and the
    // alignment is centred.
    if (!core) {
        return look;
    }
    const GuiParameters& parameters = *core->getGuiParameters();
    look.textColour = getButtonTextColour(parameters, buttonType_, states.focused, states.mouseOver,
                                          states.disabled);
    look.fontName = getButtonFontName(parameters, buttonType_);
    look.fontSize = getButtonFontSize(parameters, buttonType_);
    look.fontAttributes = getButtonFontAttributes(parameters, buttonType_);
    look.alignment = getButtonTextAlignment(parameters, buttonType_);
    look.minimumTextWidth = getButtonTextWidth(parameters, buttonType_);
    return look;
}

void GuiButton::applyLook(const Look& look)
{
    const HeapObjectPtr<GuiCoreData>& core = getCoreData();
    const std::string name = look.fontName ? *look.fontName
                             : core        ? core->getFontName()
                                           : std::string();
    // The size is kept unzoomed and scaled only when handed to the drawer, so setZoomFactor can
    // derive the new size without accumulating rounding. A size of 16 at zoom 1.5 gives 24.
    fontSize_ = look.fontSize ? *look.fontSize : core ? core->getFontSize() : DefaultFontSize;
    textDrawer_->setFont(FontSpec{name, 0, scaled(fontSize_),
                                  look.fontAttributes ? *look.fontAttributes : FontAttributes{}});
}

int32_t GuiButton::captionWidth()
{
    // The caption stays in the drawer afterwards. paintPlain relies on this, as it draws the text
    // without setting it again.
    textDrawer_->setText(caption_);
    return textDrawer_->getTextWidth();
}

void GuiButton::setButtonType(ButtonType type)
{
    buttonType_ = type;
    const HeapObjectPtr<GuiCoreData>& core = getCoreData();
    const GuiString text =
        core ? core->getMsgResolver()->resolve(buttonTypeText(type)) : GuiString();
    // A type whose text can't be resolved leaves the caption empty, and painting then stops after
    // the face or picture.
    caption_ = text.getText().value_or(std::string());
    if (hasPartImages()) {
        applyLook(lookFor(currentStates()));
    }
    invalidateAll();
}

void GuiButton::setStandardWidthText(const std::string& text)
{
    standardWidthText_ = text;
    textDrawer_->setText(text);
    // The drawer now holds this text instead of the caption, so whoever measures or draws the
    // caption must set it again, as captionWidth does. A text 60 wide with a half line of 8 gives
    // 76: a button of 50 grows to 76, one of 90 stays.
    standardWidth_ = textDrawer_->getTextWidth() + 2 * textDrawer_->getHalfLineHeight();
    if (getWidth() < standardWidth_) {
        setBounds(getX(), getY(), standardWidth_, getHeight());
    }
}

void GuiButton::setClickAction(ClickAction action)
{
    clickAction_ = std::move(action);
}

std::string GuiButton::describe() const
{
    if (buttonType_) {
        return "(" + std::string(buttonTypeName(*buttonType_)) + "): " + caption_;
    }
    return caption_;
}

int32_t GuiButton::largestImageSide(int32_t contentWidth, bool width) const
{
    int32_t largest = 0;
    // Callers must have seen hasPartImages return true. Taking the largest of the four focus and
    // mouse-over pictures keeps the preferred size from changing as the states do.
    ButtonImageComposer& composer = *getCoreData()->getButtonImageComposer();
    for (const bool focused : {false, true}) {
        for (const bool mouseOver : {false, true}) {
            const ComposedButtonImage composed =
                composer.compose(*buttonType_, focused, mouseOver, contentWidth);
            if (composed.image) {
                largest = std::max(largest, width ? composed.image->getWidth()
                                                  : composed.image->getHeight());
            }
        }
    }
    return largest;
}

int32_t GuiButton::getPreferredWidth()
{
    if (hasPartImages()) {
        const Look look = lookFor(currentStates());
        applyLook(look);
        // The look must be applied before this, since the width depends on its font. Text is
        // measured in zoomed pixels while the composer works in unzoomed ones, hence the division
        // and the later multiplication. At zoom 1.5 a width of 90 asks for content of 60, and a
        // picture 80 wide then gives 120.
        const int32_t w = std::max(captionWidth(), look.minimumTextWidth);
        const double zoom = getZoomFactor();
        const int32_t content = zoom > 0 ? roundUp(w / zoom) : 0;
        return std::max(w, roundUp(largestImageSide(content, true) * zoom));
    }
    const int32_t w = captionWidth() + 2 * textDrawer_->getHalfLineHeight();
    return standardWidth_ >= 0 ? std::max(w, standardWidth_) : w;
}

int32_t GuiButton::getPreferredHeight()
{
    // The text height is that of the font the drawer holds now; unlike getPreferredWidth, this
    // applies no look first.
    const int32_t box = textDrawer_->getBoxHeight();
    if (!hasPartImages()) {
        return box;
    }
    return std::max(box, roundUp(largestImageSide(0, false) * getZoomFactor()));
}

void GuiButton::paint(GuiDrawer& drawer)
{
    const int32_t edge = isDisabled() ? GuiColourId::Disabled : GuiColourId::DarkEdge;
    if (hasPartImages()) {
        paintWithImages(drawer, edge);
    } else {
        paintPlain(drawer, edge);
    }
}

void GuiButton::paintWithImages(GuiDrawer& drawer, int32_t edge)
{
    const States states = currentStates();
    const Look look = lookFor(states);
    applyLook(look);
    const int32_t textWidth = captionWidth();
    const int32_t tw = std::max(textWidth, look.minimumTextWidth);
    const double zoom = getZoomFactor();
    const ComposedButtonImage composed = getCoreData()->getButtonImageComposer()->compose(
        *buttonType_, states.focused, states.mouseOver, zoom > 0 ? roundUp(tw / zoom) : 0);
    // Stored even when null, in which case containsPoint accepts the whole rectangle.
    hitImage_ = composed.image;
    imageX_ = 0;
    imageY_ = 0;
    if (!composed.image) {
        return;
    }
    const int32_t imageWidth = roundUp(composed.image->getWidth() * zoom);
    const int32_t imageHeight = roundUp(composed.image->getHeight() * zoom);
    const int32_t contentX = roundUp(composed.contentX * zoom);
    const int32_t contentY = roundUp(composed.contentY * zoom);
    const int32_t contentWidth = roundUp(composed.contentWidth * zoom);
    const int32_t contentHeight = roundUp(composed.contentHeight * zoom);
    // The frame marks the default button only when the picture doesn't show the focus itself. It
    // lies two pixels outside the element's bounds on each side.
    if (getDefaultFlag() && !composed.showsFocus) {
        drawer.drawFrame(-2, -2, getWidth() + 4, getHeight() + 4, edge);
    }
    // A smaller picture is centred, so one 100 wide in a button of 120 starts at 10. A larger one
    // starts at 0 and extends past the right or bottom edge.
    imageX_ = imageWidth < getWidth() ? (getWidth() - imageWidth) / 2 : 0;
    imageY_ = imageHeight < getHeight() ? (getHeight() - imageHeight) / 2 : 0;
    drawer.drawImage(composed.image, imageX_, imageY_, zoom, GuiColourId::Background);
    if (caption_.empty()) {
        return;
    }
    int32_t x = imageX_ + contentX;
    // A text of 40 in a content area of 60 moves by 0 when left aligned, 20 when right aligned and
    // 10 for any other alignment. A text that fills or exceeds the area starts at its left edge.
    if (textWidth < contentWidth) {
        if (look.alignment == AlignRight) {
            x += contentWidth - textWidth;
        } else if (look.alignment != AlignLeft) {
            x += (contentWidth - textWidth) / 2;
        }
    }
    int32_t y = imageY_ + contentY;
    const int32_t lineHeight = textDrawer_->getLineHeight();
    if (lineHeight < contentHeight) {
        y += roundUp((contentHeight - lineHeight) / 2.0);
    }
    textDrawer_->setText(caption_);
    if (look.textColour) {
        textDrawer_->drawText(x, y, drawer, look.textColour);
    } else {
        textDrawer_->drawText(x, y, drawer,
                              states.disabled ? GuiColourId::Disabled : GuiColourId::ButtonText);
    }
}

void GuiButton::paintPlain(GuiDrawer& drawer, int32_t edge)
{
    if (getDefaultFlag()) {
        drawer.drawFrame(-2, -2, getWidth() + 4, getHeight() + 4, edge);
    }
    if (isPressed()) {
        drawer.drawSunkenBox(0, 0, getWidth(), getHeight(), GuiColourId::ButtonFace, edge,
                             GuiColourId::BrightEdge);
    } else {
        drawer.drawRaisedBox(0, 0, getWidth(), getHeight(), GuiColourId::ButtonFace, edge,
                             GuiColourId::BrightEdge);
    }
    if (caption_.empty()) {
        return;
    }
    const int32_t halfLine = textDrawer_->getHalfLineHeight();
    // The half line on each side belongs to the centred width. A text of 40 with a half line of 8
    // makes 56, so in a button of 80 the offset is 12 and the text starts at 20, or at 21 when
    // pressed.
    const int32_t w = captionWidth() + 2 * halfLine;
    const int32_t offset = w < getWidth() ? (getWidth() - w) / 2 : 0;
    const int32_t shift = isPressed() ? 1 : 0;
    textDrawer_->drawText(halfLine + shift + offset, textDrawer_->getTextMargin() + shift, drawer,
                          isDisabled() ? GuiColourId::Disabled : GuiColourId::ButtonText);
}

void GuiButton::setZoomFactor(double zoomFactor)
{
    // The base class comes first because scaled reads the zoom factor from it. The font follows,
    // and only then is the standard width measured again, as it depends on the new font.
    GuiElement::setZoomFactor(zoomFactor);
    textDrawer_->setFontSize(scaled(fontSize_));
    if (standardWidth_ >= 0) {
        setStandardWidthText(standardWidthText_);
    }
}

bool GuiButton::canBeDefault() const
{
    return true;
}

void GuiButton::activate()
{
    onClick();
}

void GuiButton::setFocused(bool focused)
{
    GuiElement::setFocused(focused);
    // Gaining the focus asks for the default role and losing it gives the role up, which changes
    // the look through currentStates.
    askDefault(focused);
    invalidateAll();
}

bool GuiButton::isFocusNextKey(const GuiKeyEvent& event) const
{
    // Right and Left move the focus just as Tab and ShiftTab do, since a button has no use of its
    // own for them.
    return event.code == GuiKeyCode::Tab || event.code == GuiKeyCode::Right;
}

bool GuiButton::isFocusPreviousKey(const GuiKeyEvent& event) const
{
    return event.code == GuiKeyCode::ShiftTab || event.code == GuiKeyCode::Left;
}

bool GuiButton::containsPoint(int32_t x, int32_t y) const
{
    if (!GuiElement::containsPoint(x, y)) {
        return false;
    }
    // Until a picture has been painted, the whole rectangle counts as the button.
    if (!hitImage_) {
        return true;
    }
    const double zoom = getZoomFactor();
    // Goes back from element to picture pixels, undoing the centring and then the zoom. With the
    // picture at 10 and zoom 1.5, x = 25 gives 10.5, cut to column 10. A zoom of 0 maps to the
    // first pixel instead of dividing by it.
    const int32_t ix = zoom == 0 ? 0 : static_cast<int32_t>((x - imageX_) / zoom + 0.5);
    const int32_t iy = zoom == 0 ? 0 : static_cast<int32_t>((y - imageY_) / zoom + 0.5);
    if (ix < 0 || iy < 0 || ix >= hitImage_->getWidth() || iy >= hitImage_->getHeight()) {
        return false;
    }
    // A picture with fewer than four channels has no alpha to test, so all of it takes clicks.
    if (hitImage_->getChannels() < 4) {
        return true;
    }
    // Alpha is the fourth byte of a pixel. With rows of 400 bytes and four channels, column 10 of
    // row 2 lies at 800 + 40 + 3 = 843. Values from 128 up count as a hit.
    const size_t alpha = static_cast<size_t>(iy) * static_cast<size_t>(hitImage_->getRowSize()) +
                         static_cast<size_t>(ix) * static_cast<size_t>(hitImage_->getChannels()) +
                         3;
    return hitImage_->getPixels().get()[alpha] >= 128;
}

bool GuiButton::showsMouseOver() const
{
    // Makes the base class repaint when the mouse enters or leaves, which the mouse-over picture
    // needs.
    return true;
}

void GuiButton::onClick()
{
    // The disabled test is needed here because activate calls this directly, without the checks of
    // the mouse handlers.
    if (!isDisabled() && clickAction_) {
        clickAction_->invoke();
    }
}

} // namespace ZeroradaRudazazUdozar
