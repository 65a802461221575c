/*
 * Draws a button with one or two triangles on an inset face and passes its clicks to a callback.
 * The constructor arms the base class's auto-repeat, so pressing, timing and release are handled
 * there and come back through onClick. Painting picks the face from the pressed state and takes
 * its triangles from shapesFor, which depends on its arguments alone and works in fractional
 * pixels.
 */
#include "GuiArrowButton.h"

#include "GuiColourMap.h"
#include "GuiDrawer.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

constexpr double RepeatDelay = 200.0;
constexpr double RepeatInterval = 40.0;

} // namespace

GuiArrowButton::GuiArrowButton(HeapObjectPtr<GuiCoreData> coreData)
    : GuiClickableElement(std::move(coreData))
{
    // Set up here so that the repeat timer exists before the first press, which is when the base
    // class starts it.
    setAutoRepeat(RepeatDelay, RepeatInterval);
}

GuiArrowButton::~GuiArrowButton() = default;

HeapObjectPtr<GuiArrowButton> GuiArrowButton::create(const GuiElementRef& parent)
{
    // When the parent reference no longer leads to an element, the button is still made, but
    // without core data and with no container, and the caller gets the only reference.
    const HeapObjectPtr<GuiElement> holder = parent.lock();
    auto arrow =
        SecurityApi::makeHeapObject<GuiArrowButton>(holder ? holder->getCoreData() : nullptr);
    if (holder) {
        holder->addChild(arrow);
    }
    return arrow;
}

void GuiArrowButton::setDirection(int32_t direction)
{
    if (direction != direction_) {
        direction_ = direction;
        invalidateAll();
    }
}

void GuiArrowButton::setClickAction(ClickAction action)
{
    clickAction_ = std::move(action);
}

void GuiArrowButton::onClick()
{
    // Being disabled isn't tested here because the base class's repeatTick and mouseReleased both
    // do so before they call.
    if (clickAction_) {
        clickAction_->invoke();
    }
}

std::vector<GuiArrowButton::ArrowShape> GuiArrowButton::shapesFor(int32_t direction, int32_t width,
                                                                  int32_t height, bool pressed)
{
    const double w = width;
    const double h = height;
    const double s = pressed ? 1.0 : 0.0;
    switch (direction) {
    case Up:
    case Down: {
        double base = w * 0.7;
        double t = base * 0.5;
        double left = (w - base) * 0.5;
        const double top = (h - t) * 0.5;
        // An arrow that would reach the last row is made a pixel lower.
        if (h - 1 <= top + t + 0.5) {
            // Base and left edge follow the lower height, so the triangle stays twice as wide as
            // high and centred. For 16 by 8 pixels, base 11.2, height 5.6 and top 1.2 give 7 <=
            // 7.3, hence height 4.6, base 9.2 and left 3.4.
            t -= 1;
            base = 2 * t;
            left = (w - base) * 0.5;
        }
        return {ArrowShape{direction == Up ? GuiDrawer::Direction::Up : GuiDrawer::Direction::Down,
                           left + s, top + s, base, t}};
    }
    case Left:
    case Right: {
        const double base = h * 0.7;
        const double t = base * 0.5;
        return {
            ArrowShape{direction == Left ? GuiDrawer::Direction::Left : GuiDrawer::Direction::Right,
                       (w - t) * 0.5 + s, (h - base) * 0.5 + s, t, base}};
    }
    case UpAndDown: {
        // The two triangles keep a gap of two pixels around the middle. With a height of 22, d is
        // 6.3: the upper one spans 3.7 to 10, the lower one 12 to 18.3.
        const double d = (h * 0.5 - 2) * 0.7;
        const double e = 2 * d;
        const double left = (w - e) * 0.5 + s;
        return {ArrowShape{GuiDrawer::Direction::Up, left, h * 0.5 - d - 1 + s, e, d},
                ArrowShape{GuiDrawer::Direction::Down, left, h * 0.5 + 1 + s, e, d}};
    }
    // None and unknown directions give no triangle, so paint shows the bare face.
    default:
        return {};
    }
}

void GuiArrowButton::paint(GuiDrawer& drawer)
{
    const int32_t colour = isDisabled() ? GuiColourId::Disabled : GuiColourId::DarkEdge;
    if (isPressed()) {
        drawer.drawSunkenInset(0, 0, getWidth(), getHeight(), GuiColourId::ButtonFace, colour,
                               GuiColourId::BrightEdge);
    } else {
        drawer.drawRaisedInset(0, 0, getWidth(), getHeight(), GuiColourId::ButtonFace, colour,
                               GuiColourId::BrightEdge);
    }
    for (const ArrowShape& shape : shapesFor(direction_, getWidth(), getHeight(), isPressed())) {
        drawer.drawArrow(shape.direction, shape.x, shape.y, shape.width, shape.height, colour);
    }
}

} // namespace ZeroradaRudazazUdozar
