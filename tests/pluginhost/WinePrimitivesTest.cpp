/*
 * Replays a table of drawing operations through the drawn dialog's device layer into a memory
 * bitmap and compares the result, pixel by pixel, with a reference picture read from a PPM file.
 * Both sides end up as the same packed RGB canvas, so one accessor serves the drawn and the
 * expected picture. The table supplies the canvas size, the operations, the source images and the
 * rectangle in which a small tolerance applies. Both sizes have to be checked before the
 * comparison, because pixel access has no bounds check.
 */
#include "PrimitiveTable.h"

#include "DrawnDialog/GuiDrawerImpl.h"
#include "DrawnDialog/PngImage.h"

#include "platform/Gdi.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// Pixels lie row by row from the top, three bytes each in the order red, green, blue, with no
// padding between rows. A default canvas of 0 x 0 is what readPpm returns for a file it refuses.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    // No range check: x and y must lie inside the canvas. With a width of 10, the pixel (3, 2)
    // starts at byte (2 * 10 + 3) * 3 = 69.
    const uint8_t* at(int x, int y) const
    {
        return rgb.data() +
               (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    }
};

// A binary PPM of 8-bit channels, as the Windows program writes it.
Canvas readPpm(const std::filesystem::path& path)
{
    const std::string bytes = ZsTest::readTestFile(path);
    std::istringstream in(bytes);
    std::string magic;
    int maximum = 0;
    Canvas canvas;
    in >> magic >> canvas.width >> canvas.height >> maximum;
    // Exactly one whitespace byte separates the header from the pixels. It is consumed here so
    // that tellg() below gives the offset of the first pixel byte; skipping all whitespace instead
    // could swallow pixels whose value happens to be a blank.
    in.get();
    if (magic != "P6" || maximum != 255) {
        return {};
    }
    const size_t size = static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height) * 3;
    const size_t offset = static_cast<size_t>(in.tellg());
    // The rest of the file must match the header's size exactly. A truncated file or one with
    // trailing bytes is refused, which keeps at() within the buffer for every pixel the header
    // promises.
    if (bytes.size() - offset != size) {
        return {};
    }
    canvas.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end());
    return canvas;
}

// Builds the source image from the table in four bytes per pixel, row by row, so pixel (x, y)
// starts at 4 * (y * width + x).
HeapObjectPtr<PngImage> tableImage(int image)
{
    const int width = PrimitiveTable::imageWidth(image);
    const int height = PrimitiveTable::imageHeight(image);
    ByteArray pixels(static_cast<uint32_t>(width * height * 4), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            PrimitiveTable::imagePixel(image, x, y, pixels.get() + 4 * (y * width + x));
        }
    }
    return makeHeapObject<PngImage>(width, height, pixels);
}

// The table drawn by the drawn dialog's device layer on a memory context.
Canvas drawTable()
{
    using namespace PrimitiveTable;
    Platform::DeviceContext* dc = Platform::createCompatibleDc(nullptr);
    const Platform::GdiObject bitmap = Platform::createCompatibleBitmap(dc, Width, Height);
    // The bitmap selected before is kept because it has to go back into the context before the new
    // one can be deleted.
    const Platform::GdiObject previous = Platform::selectObject(dc, bitmap);
    {
        // The enclosing block ends the drawer's life before the pixels are read and the context is
        // deleted.
        GuiDrawerImpl drawer(makeHeapObject<DrawingContext>(nullptr, dc));
        const GuiColour dark{0, 0, 0};
        const GuiColour bright{255, 255, 255};
        const GuiColour background{BackgroundRed, BackgroundGreen, BackgroundBlue};
        // The order of the table counts: later operations paint over earlier ones, and a pushed
        // clip affects what follows until it is popped.
        for (const Op& op : Ops) {
            const GuiColour colour{op.red, op.green, op.blue};
            switch (op.kind) {
            case Fill:
                drawer.fillRect(op.a, op.b, op.c, op.d, colour);
                break;
            case Line:
                drawer.drawLine(op.a, op.b, op.c, op.d, colour);
                break;
            case Frame:
                drawer.drawFrame(op.a, op.b, op.c, op.d, colour);
                break;
            case Raised:
                drawer.fillRaisedRect(op.a, op.b, op.c, op.d, colour, dark, bright);
                break;
            case Sunken:
                drawer.fillSunkenRect(op.a, op.b, op.c, op.d, colour, dark, bright);
                break;
            case RaisedInset:
                drawer.fillRaisedRectInset(op.a, op.b, op.c, op.d, colour, dark, bright);
                break;
            case SunkenInset:
                drawer.fillSunkenRectInset(op.a, op.b, op.c, op.d, colour, dark, bright);
                break;
            case ArrowUp:
                drawer.drawArrowUp(op.a, op.b, op.c, op.d, colour);
                break;
            case ArrowDown:
                drawer.drawArrowDown(op.a, op.b, op.c, op.d, colour);
                break;
            case ArrowLeft:
                drawer.drawArrowLeft(op.a, op.b, op.c, op.d, colour);
                break;
            case ArrowRight:
                drawer.drawArrowRight(op.a, op.b, op.c, op.d, colour);
                break;
            case PushClip:
                drawer.pushClip(op.a, op.b, op.c, op.d);
                break;
            case PopClip:
                drawer.popClip();
                break;
            case Image:
                // For images the operands change meaning: a is the index of the image in the
                // table, b and c are the position, and d is not used.
                drawer.drawImage(tableImage(op.a), op.b, op.c, 1.0, background);
                break;
            case ScaledImage:
                drawer.drawImage(tableImage(op.a), op.b, op.c, 1.5, background);
                break;
            default:
                break;
            }
        }
    }
    Canvas canvas{Width, Height, {}};
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const Platform::ColourRef c = Platform::getPixel(dc, x, y);
            canvas.rgb.push_back(Platform::redOf(c));
            canvas.rgb.push_back(Platform::greenOf(c));
            canvas.rgb.push_back(Platform::blueOf(c));
        }
    }
    // GDI does not delete a bitmap that is still selected into a context, hence the order: restore
    // the old one, delete the bitmap, then the context.
    Platform::selectObject(dc, previous);
    Platform::deleteObject(bitmap);
    Platform::deleteDc(dc);
    return canvas;
}

// The right and bottom edges are exclusive: a width of 15 covers the columns ScaledLeft to
// ScaledLeft + 14.
bool inScaledImage(int x, int y)
{
    using namespace PrimitiveTable;
    return x >= ScaledLeft && x < ScaledLeft + ScaledWidth && y >= ScaledTop &&
           y < ScaledTop + ScaledHeight;
}

std::string pixelText(const uint8_t* p)
{
    std::ostringstream text;
    // Without the casts the stream would print the bytes as characters.
    text << static_cast<int>(p[0]) << "," << static_cast<int>(p[1]) << ","
         << static_cast<int>(p[2]);
    return text.str();
}

// Every primitive equals the pixels Windows' GDI drew under Wine; the image
// that GDI+ scaled covers the same 15 x 8 pixels within 2 per channel.
TEST(WinePrimitives, TheTableEqualsTheReferencePixels)
{
    const Canvas expected =
        readPpm(std::filesystem::path(ZS_DRAWN_TEST_DATA) / "wine" / "primitives.ppm");
    // These must stop the test, not merely fail it: the loop below indexes the expected canvas
    // with the drawn one's coordinates, and an empty canvas would be read out of bounds.
    ASSERT_EQ(expected.width, PrimitiveTable::Width);
    ASSERT_EQ(expected.height, PrimitiveTable::Height);
    const Canvas actual = drawTable();

    std::vector<std::string> differences;
    int maximumScaledDifference = 0;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const uint8_t* a = actual.at(x, y);
            const uint8_t* e = expected.at(x, y);
            int difference = 0;
            for (int c = 0; c < 3; ++c) {
                // The pixel's difference is that of its worst channel: 10,20,30 against 11,20,27
                // gives 3. The bytes are promoted to int, so the subtraction may go negative.
                difference = std::max(difference, std::abs(a[c] - e[c]));
            }
            const int allowed = inScaledImage(x, y) ? 2 : 0;
            if (inScaledImage(x, y)) {
                maximumScaledDifference = std::max(maximumScaledDifference, difference);
            }
            if (difference > allowed) {
                std::ostringstream line;
                line << "(" << x << ", " << y << "): " << pixelText(a) << " for " << pixelText(e);
                differences.push_back(line.str());
            }
        }
    }
    std::ostringstream listed;
    // Only the first 20 differences are printed; the count in the message still covers all of
    // them.
    for (size_t i = 0; i < differences.size() && i < 20; ++i) {
        listed << differences[i] << "\n";
    }
    EXPECT_TRUE(differences.empty()) << differences.size() << " pixels differ:\n" << listed.str();
    EXPECT_LE(maximumScaledDifference, 2);
}

} // namespace
