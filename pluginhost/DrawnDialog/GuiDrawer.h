#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "GuiColour.h"
#include "GuiCoreData.h"
#include "GuiDrawerImpl.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

class PngImage;

// What an element paints with: its own coordinates (the drawer's origin is
// added) and colour ids of the dialog's table, turned into device pixels
// and colours for the GuiDrawerImpl.
class GuiDrawer : public SecurityApi::HeapObject {
public:
    enum class Direction { Up, Down, Left, Right };

    explicit GuiDrawer(SecurityApi::HeapObjectPtr<GuiDrawerImpl> impl);
    ~GuiDrawer() override;

    // The colour source; without one every id draws black.
    void setCoreData(SecurityApi::HeapObjectPtr<GuiCoreData> coreData);
    const SecurityApi::HeapObjectPtr<GuiDrawerImpl>& getImpl() const noexcept { return impl_; }
    int32_t getOffsetX() const noexcept { return offsetX_; }
    int32_t getOffsetY() const noexcept { return offsetY_; }
    // Moves the origin by (dx, dy).
    void translate(int32_t dx, int32_t dy);

    GuiColour colourOf(int32_t colourId) const;

    void fillRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colourId);
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colourId);
    void drawRaisedBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fillId,
                       int32_t darkId, int32_t brightId);
    void drawSunkenBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fillId,
                       int32_t darkId, int32_t brightId);
    void drawRaisedInset(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fillId,
                         int32_t darkId, int32_t brightId);
    void drawSunkenInset(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fillId,
                         int32_t darkId, int32_t brightId);
    void drawFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colourId);
    void drawArrow(Direction direction, double x, double y, double width, double height,
                   int32_t colourId);
    void drawImage(const SecurityApi::HeapObjectPtr<PngImage>& image, int32_t x, int32_t y,
                   double scale, int32_t backgroundId);
    // Clip for a child at (x, y) of this element's coordinates.
    void pushClip(int32_t x, int32_t y, int32_t width, int32_t height);
    void popClip();

private:
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;
    SecurityApi::HeapObjectPtr<GuiDrawerImpl> impl_;
    SecurityApi::HeapObjectPtr<GuiCoreData> coreData_;
};

} // namespace ZeroradaRudazazUdozar
