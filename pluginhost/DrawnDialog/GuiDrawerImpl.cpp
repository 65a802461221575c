/*
 * Draws the dialog's shapes, images and clip limits through GDI on the context in drawingContext_.
 * Lines and arrows leave the stock DC pen or brush selected there, so a method that depends on
 * them selects them again before it draws. Bevels and frames are built from fillRect and drawLine.
 * Images are composed over a plain background in memory first, then copied or scaled onto the
 * context. pushClip and popClip belong in pairs around drawing that must stay inside a rectangle.
 */
#include "GuiDrawerImpl.h"

#include "PngImage.h"
#include "platform/Gdi.h"

#include <cmath>
#include <utility>
#include <vector>

namespace ZeroradaRudazazUdozar {

namespace {

// The row size of 24-bit device-independent rows.
size_t dibRowSize(int32_t width)
{
    // GDI expects bitmap rows padded to a multiple of four bytes. A width of 5 needs 15 bytes and
    // gets 18 / 4 * 4 = 16.
    return (3 * static_cast<size_t>(width) + 3) / 4 * 4;
}

} // namespace

uint8_t composeChannel(uint8_t value, uint8_t alpha, uint8_t background)
{
    if (alpha == 255) {
        return value;
    }
    if (alpha == 0) {
        return background;
    }
    // Adding 128 and then t / 256 gives a rounded division by 255. Value 200 with alpha 128 over
    // 100 makes t = 25600 + 12700 + 128 = 38428, and (38428 + 150) / 256 = 150.
    const uint32_t t = value * alpha + background * (255u - alpha) + 128u;
    return static_cast<uint8_t>((t + t / 256) / 256);
}

GuiDrawerImpl::GuiDrawerImpl(SecurityApi::HeapObjectPtr<DrawingContext> drawingContext)
    : drawingContext_(std::move(drawingContext))
{
}

GuiDrawerImpl::~GuiDrawerImpl() = default;

void GuiDrawerImpl::fillRect(int32_t x, int32_t y, int32_t width, int32_t height, GuiColour colour)
{
    // The brush lives for this one call and must be deleted after use, or repeated painting would
    // use up GDI objects.
    const Platform::GdiObject brush = Platform::createSolidBrush(colour.toColourRef());
    Platform::fillRect(drawingContext_->get(), Platform::DeviceRect{x, y, x + width, y + height},
                       brush);
    Platform::deleteObject(brush);
}

void GuiDrawerImpl::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, GuiColour colour)
{
    Platform::DeviceContext* dc = drawingContext_->get();
    Platform::selectObject(dc, Platform::getStockObject(Platform::StockDcPen));
    Platform::setDcPenColour(dc, colour.toColourRef());
    Platform::moveTo(dc, x1, y1, nullptr);
    // One pixel further, so that the end point is drawn as well.
    int32_t endX = x2;
    int32_t endY = y2;
    // From (3, 5) to (7, 5) GDI would stop at column 6, so endX becomes 8 and column 7 is drawn
    // too. A line running left or up is extended in its own direction.
    if (x1 == x2 && y1 != y2) {
        endY = y2 > y1 ? y2 + 1 : y2 - 1;
    } else if (y1 == y2 && x1 != x2) {
        endX = x2 > x1 ? x2 + 1 : x2 - 1;
    }
    Platform::lineTo(dc, endX, endY);
}

// GDI outlines a polygon with the pen and fills it with the brush, so both get the colour. The
// arrow methods call this before polygon, which draws with whatever is selected.
void GuiDrawerImpl::useDcPenAndBrush(GuiColour colour)
{
    Platform::DeviceContext* dc = drawingContext_->get();
    Platform::selectObject(dc, Platform::getStockObject(Platform::StockDcBrush));
    Platform::selectObject(dc, Platform::getStockObject(Platform::StockDcPen));
    Platform::setDcBrushColour(dc, colour.toColourRef());
    Platform::setDcPenColour(dc, colour.toColourRef());
}

void GuiDrawerImpl::polygon(const Platform::DevicePoint (&points)[3])
{
    Platform::polygon(drawingContext_->get(), points, 3);
}

namespace {

// The arrow's box in whole pixels, its width made even.
struct ArrowBox {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

ArrowBox arrowBox(double x, double y, double width, double height)
{
    ArrowBox box{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(width),
                 static_cast<int32_t>(height)};
    // A width of 7.9 is cut to 7 and then to 6, so that w / 2 puts the tip of an upright arrow
    // midway between its base corners.
    if (box.w % 2 != 0) {
        box.w -= 1;
    }
    return box;
}

} // namespace

void GuiDrawerImpl::drawArrowUp(double x, double y, double width, double height, GuiColour colour)
{
    const ArrowBox b = arrowBox(x, y, width, height);
    useDcPenAndBrush(colour);
    polygon({{b.x + b.w / 2, b.y}, {b.x + b.w, b.y + b.h}, {b.x, b.y + b.h}});
}

void GuiDrawerImpl::drawArrowDown(double x, double y, double width, double height, GuiColour colour)
{
    const ArrowBox b = arrowBox(x, y, width, height);
    useDcPenAndBrush(colour);
    polygon({{b.x + b.w / 2, b.y + b.h}, {b.x, b.y}, {b.x + b.w, b.y}});
}

void GuiDrawerImpl::drawArrowLeft(double x, double y, double width, double height, GuiColour colour)
{
    const ArrowBox b = arrowBox(x, y, width, height);
    useDcPenAndBrush(colour);
    const int32_t middle = b.y + static_cast<int32_t>(b.h * 0.5);
    polygon({{b.x + b.w, b.y}, {b.x, middle}, {b.x + b.w, b.y + b.h}});
}

void GuiDrawerImpl::drawArrowRight(double x, double y, double width, double height,
                                   GuiColour colour)
{
    const ArrowBox b = arrowBox(x, y, width, height);
    useDcPenAndBrush(colour);
    const int32_t middle = b.y + static_cast<int32_t>(b.h * 0.5);
    polygon({{b.x, b.y}, {b.x + b.w, middle}, {b.x, b.y + b.h}});
}

// At (10, 10) with size 4 x 3 the fill covers columns 10 to 13 and rows 10 to 12. Bright takes
// columns 9 to 13 of row 9 and rows 9 to 12 of column 9. Dark takes row 13 and column 14 in full,
// including the top right and bottom left corners.
void GuiDrawerImpl::fillRaisedRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                   GuiColour fill, GuiColour dark, GuiColour bright)
{
    fillRect(x, y, width, height, fill);
    drawLine(x - 1, y - 1, x - 1 + width, y - 1, bright);
    drawLine(x - 1, y - 1, x - 1, y - 1 + height, bright);
    drawLine(x - 1, y + height, x + width, y + height, dark);
    drawLine(x + width, y + height, x + width, y - 1, dark);
}

void GuiDrawerImpl::fillSunkenRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                   GuiColour fill, GuiColour dark, GuiColour bright)
{
    fillRaisedRect(x, y, width, height, fill, bright, dark);
}

void GuiDrawerImpl::fillRaisedRectInset(int32_t x, int32_t y, int32_t width, int32_t height,
                                        GuiColour fill, GuiColour dark, GuiColour bright)
{
    // With x = 0 and width 10 the fill covers columns 1 to 8 and the edges land on columns 0 and
    // 9.
    fillRaisedRect(x + 1, y + 1, width - 2, height - 2, fill, dark, bright);
}

void GuiDrawerImpl::fillSunkenRectInset(int32_t x, int32_t y, int32_t width, int32_t height,
                                        GuiColour fill, GuiColour dark, GuiColour bright)
{
    fillSunkenRect(x + 1, y + 1, width - 2, height - 2, fill, dark, bright);
}

void GuiDrawerImpl::drawFrame(int32_t x, int32_t y, int32_t width, int32_t height, GuiColour colour)
{
    // These are the last column and row inside the rectangle. The top and left lines stop one
    // pixel short of them because the right and bottom lines draw those corners.
    const int32_t r = x + width - 1;
    const int32_t b = y + height - 1;
    drawLine(x, y, r - 1, y, colour);
    drawLine(x, y, x, b - 1, colour);
    drawLine(x, b, r, b, colour);
    drawLine(r, b, r, y, colour);
}

void GuiDrawerImpl::drawImage(const SecurityApi::HeapObjectPtr<PngImage>& image, int32_t x,
                              int32_t y, double scale, GuiColour background)
{
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0) {
        return;
    }
    const int32_t width = image->getWidth();
    const int32_t height = image->getHeight();
    const size_t rowSize = dibRowSize(width);
    const uint8_t backgroundRgb[3] = {static_cast<uint8_t>(background.red & 0xFF),
                                      static_cast<uint8_t>(background.green & 0xFF),
                                      static_cast<uint8_t>(background.blue & 0xFF)};
    // Blue, green, red per pixel, composed over the background.
    std::vector<uint8_t> rows(rowSize * static_cast<size_t>(height), 0);
    const unsigned char* pixels = image->getPixels().get();
    for (int32_t row = 0; row < height; ++row) {
        const unsigned char* source =
            pixels + static_cast<size_t>(row) * static_cast<size_t>(image->getRowSize());
        uint8_t* target = rows.data() + static_cast<size_t>(row) * rowSize;
        for (int32_t column = 0; column < width; ++column) {
            const unsigned char* p = source + 4 * static_cast<size_t>(column);
            uint8_t* q = target + 3 * static_cast<size_t>(column);
            // The source holds red, green, blue, alpha, while 24-bit GDI rows hold blue first, so
            // indexes 0 and 2 change places.
            q[0] = composeChannel(p[2], p[3], backgroundRgb[2]);
            q[1] = composeChannel(p[1], p[3], backgroundRgb[1]);
            q[2] = composeChannel(p[0], p[3], backgroundRgb[0]);
        }
    }
    Platform::DeviceContext* dc = drawingContext_->get();
    if (scale != 1.0) {
        // GDI+ scales; it runs until the context goes.
        drawingContext_->startGdiplus();
        std::vector<Platform::ColourRef> colours(static_cast<size_t>(width) *
                                                 static_cast<size_t>(height));
        for (int32_t row = 0; row < height; ++row) {
            const uint8_t* q = rows.data() + static_cast<size_t>(row) * rowSize;
            for (int32_t column = 0; column < width; ++column, q += 3) {
                colours[static_cast<size_t>(row) * static_cast<size_t>(width) +
                        static_cast<size_t>(column)] = Platform::rgbColour(q[2], q[1], q[0]);
            }
        }
        // Rounds to the nearest pixel: 15 at scale 1.5 is 22.5 and becomes 23.
        const int32_t scaledWidth = static_cast<int32_t>(width * scale + 0.5);
        const int32_t scaledHeight = static_cast<int32_t>(height * scale + 0.5);
        Platform::gdiplusDrawScaledPixels(
            dc, Platform::DeviceRect{x, y, x + scaledWidth, y + scaledHeight}, colours.data(),
            width, height, width);
        return;
    }
    Platform::BitmapInfoHeader header;
    header.width = width;
    // A negative height tells GDI that the first row in memory is the top one; a positive one
    // would turn the image upside down.
    header.height = -height;
    header.bitCount = 24;
    // Made from dc and not from the memory context, which starts out with a monochrome bitmap and
    // would pass that format on.
    const Platform::GdiObject bitmap = Platform::createCompatibleBitmap(dc, width, height);
    Platform::setDiBits(dc, bitmap, 0, static_cast<uint32_t>(height), rows.data(), header,
                        Platform::DibRgbColours);
    Platform::DeviceContext* memory = Platform::createCompatibleDc(nullptr);
    const Platform::GdiObject previous = Platform::selectObject(memory, bitmap);
    Platform::bitBlt(dc, x, y, width, height, memory, 0, 0, Platform::RasterSourceCopy);
    // The bitmap has to leave the memory context before it is deleted, since GDI does not delete a
    // bitmap that is still selected.
    Platform::selectObject(memory, previous);
    Platform::deleteDc(memory);
    Platform::deleteObject(bitmap);
}

void GuiDrawerImpl::pushClip(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The region is saved before it is narrowed, so that popClip brings back the wider one.
    clipStack_.push_back(drawingContext_->getClipRegion());
    drawingContext_->intersectClip(x, y, width, height);
}

void GuiDrawerImpl::popClip()
{
    if (clipStack_.empty()) {
        return;
    }
    drawingContext_->setClipRegion(clipStack_.back());
    clipStack_.pop_back();
}

} // namespace ZeroradaRudazazUdozar
