/*
 * Maps a scroll position to a thumb's pixels on a track, and mouse moves of the thumb back to a
 * position for the listener. A press on the thumb starts a drag; a press beside it moves the thumb
 * by its own length, and a timer repeats this until the release or until the thumb reaches the
 * pointer. Thumb changes made through setValues are not reported.
 */
#include "GuiSlider.h"

#include "GuiColourMap.h"
#include "GuiDrawer.h"
#include "TimerFactory.h"

#include <algorithm>
#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

constexpr double PageDelay = 200.0;
constexpr double PageInterval = 40.0;

// For values from 0 up this rounds to the nearest whole number: 2.4 gives 2 and 2.5 gives 3.
int32_t roundUp(double value)
{
    return static_cast<int32_t>(value + 0.5);
}

} // namespace

GuiSlider::GuiSlider(HeapObjectPtr<GuiCoreData> coreData, int32_t orientation)
    : GuiElement(std::move(coreData)), orientation_(orientation)
{
}

GuiSlider::~GuiSlider()
{
    // The slider may go away while the mouse is still held and paging runs.
    if (pageTimer_) {
        pageTimer_->stop();
    }
}

int32_t GuiSlider::getTrackLength() const
{
    return orientation_ == Vertical ? getHeight() : getWidth();
}

int32_t GuiSlider::along(int32_t x, int32_t y) const
{
    return orientation_ == Vertical ? y : x;
}

void GuiSlider::setValues(double position, double visible, double total)
{
    visibleAmount_ = visible;
    totalAmount_ = total;
    const int32_t length = getTrackLength();
    // Position 100, visible 200 and total 500 on a track of 68 give a thumb at 14 (13.6) with
    // length 27 (27.2). A total of 0 must not be divided by.
    const int32_t thumbPosition = total == 0 ? 0 : roundUp(position / total * length);
    const int32_t thumbLength = total == 0 ? 0 : roundUp(visible / total * length);
    setThumb(thumbPosition, thumbLength);
}

void GuiSlider::setThumb(int32_t position, int32_t length)
{
    // Compared after holding to the track, so that a thumb of length 0 at
    // the start still becomes one pixel long.
    const int32_t track = getTrackLength();
    const int32_t heldLength = std::max(std::min(length, track), 1);
    // Uses the held length, so the thumb's end stays on the track: length 27 on 68 stops at 41.
    const int32_t heldPosition = std::max(std::min(position, track - heldLength), 0);
    if (heldPosition == thumbPosition_ && heldLength == thumbLength_) {
        return;
    }
    thumbLength_ = heldLength;
    thumbPosition_ = heldPosition;
    invalidateAll();
}

void GuiSlider::setListener(HeapObjectPtr<Listener> listener)
{
    listener_ = std::move(listener);
}

void GuiSlider::report(int32_t before)
{
    // A press that leaves the thumb in place, on it or at an end, is not reported.
    if (!listener_ || thumbPosition_ == before) {
        return;
    }
    const int32_t track = getTrackLength();
    // Values come in pixel steps: pixel 14 of 68 with a total of 500 reports about 102.9, even if
    // 100 was set.
    listener_->valueChanged(
        track == 0 ? 0.0 : static_cast<double>(thumbPosition_) / track * totalAmount_);
}

// Runs on the press and on each timer tick, against the latest pointer position. With a thumb of
// 27 at 0 on a track of 68, a pointer at 60 moves it to 27, then to 41; the next tick finds the
// pointer on the thumb, stops the timer and starts a drag with offset 19.
void GuiSlider::pressTest()
{
    const int32_t a = along(lastX_, lastY_);
    const int32_t before = thumbPosition_;
    if (before <= a && a <= before + thumbLength_) {
        dragging_ = true;
        dragOffset_ = a - before;
        if (pageTimer_) {
            pageTimer_->stop();
        }
    } else if (a < before) {
        setThumb(before - thumbLength_, thumbLength_);
    } else {
        setThumb(before + thumbLength_, thumbLength_);
    }
    report(before);
}

void GuiSlider::mousePressed(int32_t x, int32_t y, int32_t /*clickCount*/)
{
    lastX_ = x;
    lastY_ = y;
    pressTest();
    // Created on the first press and kept for later ones, which is why pressTest checks for null.
    if (!pageTimer_) {
        if (const HeapObjectPtr<GuiCoreData>& core = getCoreData()) {
            pageTimer_ = core->getTimerFactory()->createTimer();
        } else {
            pageTimer_ =
                SecurityApi::makeHeapObject<TimerFactory>(nullptr, nullptr, nullptr)->createTimer();
        }
    }
    if (!dragging_) {
        pageTimer_->startRepeating(PageDelay, PageInterval,
                                   SecurityApi::makeCallback<GuiSlider, SecurityApi::NullType>(
                                       this, &GuiSlider::pressTest));
    }
}

void GuiSlider::mouseMoved(int32_t x, int32_t y)
{
    if (dragging_) {
        // Held at 0 because std::clamp needs a high bound not below the low one, and the thumb is
        // one pixel long even on an empty track.
        const int32_t limit = std::max(getTrackLength() - thumbLength_, 0);
        const int32_t p = std::clamp(along(x, y) - dragOffset_, 0, limit);
        if (p != thumbPosition_) {
            const int32_t before = thumbPosition_;
            thumbPosition_ = p;
            invalidateAll();
            report(before);
        }
    }
    // Kept without a drag too, so that paging follows the pointer while the button is down.
    lastX_ = x;
    lastY_ = y;
}

void GuiSlider::mouseReleased(int32_t x, int32_t y, int32_t /*clickCount*/)
{
    dragging_ = false;
    lastX_ = x;
    lastY_ = y;
    if (pageTimer_) {
        pageTimer_->stop();
    }
}

void GuiSlider::paint(GuiDrawer& drawer)
{
    const int32_t edge = isDisabled() ? GuiColourId::Disabled : GuiColourId::DarkEdge;
    if (orientation_ == Vertical) {
        drawer.drawRaisedInset(0, thumbPosition_, getWidth(), thumbLength_, GuiColourId::SliderFace,
                               edge, GuiColourId::BrightEdge);
    } else {
        drawer.drawRaisedInset(thumbPosition_, 0, thumbLength_, getHeight(),
                               GuiColourId::SliderFace, edge, GuiColourId::BrightEdge);
    }
}

} // namespace ZeroradaRudazazUdozar
