/*
 * Translates paint calls from an element's terms into those of the GuiDrawerImpl. Each call adds
 * the current origin to its position, looks up its colour ids and passes sizes on unchanged. The
 * origin is shared state: translate moves it for every later call, so whoever moves it for a child
 * has to move it back. The implementation is used without a check and must not be null.
 */
#include "GuiDrawer.h"

#include "PngImage.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

GuiDrawer::GuiDrawer(SecurityApi::HeapObjectPtr<GuiDrawerImpl> impl) : impl_(std::move(impl)) {}

GuiDrawer::~GuiDrawer() = default;

void GuiDrawer::setCoreData(SecurityApi::HeapObjectPtr<GuiCoreData> coreData)
{
    coreData_ = std::move(coreData);
}

// Moves add up, and the opposite move undoes one. From (10, 20), a move by (5, -3) gives (15, 17),
// and a rectangle drawn at (2, 4) then lands at (17, 21).
void GuiDrawer::translate(int32_t dx, int32_t dy)
{
    offsetX_ += dx;
    offsetY_ += dy;
}

GuiColour GuiDrawer::colourOf(int32_t colourId) const
{
    // Looked up at each call, so a change in the colour table shows at the next painting. An id
    // without a colour ends up black as well, through getColour.
    return coreData_ ? coreData_->getColour(colourId) : GuiColour{};
}

void GuiDrawer::fillRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colourId)
{
    impl_->fillRect(x + offsetX_, y + offsetY_, width, height, colourOf(colourId));
}

void GuiDrawer::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colourId)
{
    // Both ends are points, so both are moved; a width or height would not be.
    impl_->drawLine(x1 + offsetX_, y1 + offsetY_, x2 + offsetX_, y2 + offsetY_, colourOf(colourId));
}

void GuiDrawer::drawRaisedBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fillId,
                              int32_t darkId, int32_t brightId)
{
    impl_->fillRaisedRect(x + offsetX_, y + offsetY_, width, height, colourOf(fillId),
                          colourOf(darkId), colourOf(brightId));
}

void GuiDrawer::drawSunkenBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fillId,
                              int32_t darkId, int32_t brightId)
{
    impl_->fillSunkenRect(x + offsetX_, y + offsetY_, width, height, colourOf(fillId),
                          colourOf(darkId), colourOf(brightId));
}

void GuiDrawer::drawRaisedInset(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fillId,
                                int32_t darkId, int32_t brightId)
{
    impl_->fillRaisedRectInset(x + offsetX_, y + offsetY_, width, height, colourOf(fillId),
                               colourOf(darkId), colourOf(brightId));
}

void GuiDrawer::drawSunkenInset(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fillId,
                                int32_t darkId, int32_t brightId)
{
    impl_->fillSunkenRectInset(x + offsetX_, y + offsetY_, width, height, colourOf(fillId),
                               colourOf(darkId), colourOf(brightId));
}

void GuiDrawer::drawFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colourId)
{
    impl_->drawFrame(x + offsetX_, y + offsetY_, width, height, colourOf(colourId));
}

void GuiDrawer::drawArrow(Direction direction, double x, double y, double width, double height,
                          int32_t colourId)
{
    // Positions stay fractional here, unlike in the other calls; only the origin is whole.
    const double ax = x + offsetX_;
    const double ay = y + offsetY_;
    const GuiColour colour = colourOf(colourId);
    switch (direction) {
    case Direction::Up:
        impl_->drawArrowUp(ax, ay, width, height, colour);
        break;
    case Direction::Down:
        impl_->drawArrowDown(ax, ay, width, height, colour);
        break;
    case Direction::Left:
        impl_->drawArrowLeft(ax, ay, width, height, colour);
        break;
    case Direction::Right:
        impl_->drawArrowRight(ax, ay, width, height, colour);
        break;
    }
}

void GuiDrawer::drawImage(const SecurityApi::HeapObjectPtr<PngImage>& image, int32_t x, int32_t y,
                          double scale, int32_t backgroundId)
{
    // The scale is not applied to the position, which is already in the units of the origin.
    impl_->drawImage(image, x + offsetX_, y + offsetY_, scale, colourOf(backgroundId));
}

void GuiDrawer::pushClip(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The origin is added at this moment, so a later translate does not move a clip already
    // pushed.
    impl_->pushClip(x + offsetX_, y + offsetY_, width, height);
}

// Needs no coordinates and leaves the origin alone; clip and origin have to be restored
// separately.
void GuiDrawer::popClip()
{
    impl_->popClip();
}

} // namespace ZeroradaRudazazUdozar
