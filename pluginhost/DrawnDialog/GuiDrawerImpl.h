#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "DrawingContext.h"
#include "GuiColour.h"
#include "Region.h"

#include <cstdint>
#include <vector>

namespace ZeroradaRudazazUdozar {

class PngImage;

// The primitives of the drawn dialog in device pixels and concrete
// colours, on one drawing context, with a stack of saved clip regions.
class GuiDrawerImpl : public SecurityApi::HeapObject {
public:
    explicit GuiDrawerImpl(SecurityApi::HeapObjectPtr<DrawingContext> drawingContext);
    ~GuiDrawerImpl() override;

    const SecurityApi::HeapObjectPtr<DrawingContext>& getDrawingContext() const noexcept
    {
        return drawingContext_;
    }

    // Exactly width x height pixels from (x, y).
    void fillRect(int32_t x, int32_t y, int32_t width, int32_t height, GuiColour colour);
    // Both end points drawn for horizontal and vertical lines; others and
    // single points leave out the end point, as GDI does.
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, GuiColour colour);
    void drawArrowUp(double x, double y, double width, double height, GuiColour colour);
    void drawArrowDown(double x, double y, double width, double height, GuiColour colour);
    void drawArrowLeft(double x, double y, double width, double height, GuiColour colour);
    void drawArrowRight(double x, double y, double width, double height, GuiColour colour);
    // The filled rectangle with its edges one pixel outside it: top and left
    // bright, bottom and right dark (swapped when sunken).
    void fillRaisedRect(int32_t x, int32_t y, int32_t width, int32_t height, GuiColour fill,
                        GuiColour dark, GuiColour bright);
    void fillSunkenRect(int32_t x, int32_t y, int32_t width, int32_t height, GuiColour fill,
                        GuiColour dark, GuiColour bright);
    // The same with the edges on the outermost pixels of the rectangle.
    void fillRaisedRectInset(int32_t x, int32_t y, int32_t width, int32_t height, GuiColour fill,
                             GuiColour dark, GuiColour bright);
    void fillSunkenRectInset(int32_t x, int32_t y, int32_t width, int32_t height, GuiColour fill,
                             GuiColour dark, GuiColour bright);
    // A one-pixel outline on the border pixels of the rectangle.
    void drawFrame(int32_t x, int32_t y, int32_t width, int32_t height, GuiColour colour);
    // The image composed over the background colour, at (x, y), scaled.
    void drawImage(const SecurityApi::HeapObjectPtr<PngImage>& image, int32_t x, int32_t y,
                   double scale, GuiColour background);

    // Saves the clip region and limits drawing to the rectangle as well.
    void pushClip(int32_t x, int32_t y, int32_t width, int32_t height);
    // Puts the last saved clip region back; nothing on an empty stack.
    void popClip();

private:
    void useDcPenAndBrush(GuiColour colour);
    void polygon(const Platform::DevicePoint (&points)[3]);

    SecurityApi::HeapObjectPtr<DrawingContext> drawingContext_;
    std::vector<SecurityApi::HeapObjectPtr<Region>> clipStack_;
};

// Per channel, the pixel's value c with alpha a over the background's g:
// the exact rounding of c x a / 255 + g x (255 - a) / 255.
uint8_t composeChannel(uint8_t value, uint8_t alpha, uint8_t background);

} // namespace ZeroradaRudazazUdozar
