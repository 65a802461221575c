/*
 * Paints with the drawing primitives into an offscreen bitmap and reads the result back as text
 * pictures, pixel counts or single colours. Paint builds the chain that the pixel tests need: a
 * shown window, a context on it, an offscreen context for that one, and the drawer on top. Nothing
 * reaches the window until copyToTarget is called, so the tests look at the bitmap rather than the
 * screen. The last two tests go one layer out: GuiDrawer adds offsets and colour ids to the same
 * primitives, and the offscreen context copies its bitmap to the window.
 */
#include "DrawnDialog/GuiDrawerImpl.h"
#include "DrawnDialog/GuiColourMap.h"
#include "DrawnDialog/GuiCoreData.h"
#include "DrawnDialog/GuiDrawer.h"
#include "DrawnDialog/OffscreenDrawingContext.h"
#include "DrawnDialog/PngImage.h"

#include "platform/Gdi.h"
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

constexpr GuiColour Red{255, 0, 0};
constexpr GuiColour Dark{10, 10, 10};
constexpr GuiColour Bright{250, 250, 250};
constexpr GuiColour Fill{100, 100, 100};

// A shown window with a paint in progress: an offscreen context of the
// window's size and the primitives on it. The bitmap starts black.
class Paint {
public:
    // The steps build on one another: the window gives the target context, the target gives the
    // offscreen one, and the drawer works on that. The size must be kept too, because picture()
    // walks exactly width by height pixels.
    Paint(int32_t width, int32_t height) : width_(width), height_(height)
    {
        Platform::registerWindowClass(
            Platform::WindowClass{u"zs-drawn-test", Platform::defaultWindowProcedure, true});
        window_ = makeHeapObject<WinHandle>(Platform::createWindow(u"zs-drawn-test", u"t",
                                                                   Platform::WindowStylePopup, 900,
                                                                   900, width, height, nullptr),
                                            true);
        Platform::showWindow(window_->get(), Platform::ShowShow);
        // APaintReachesTheWindowInOneCopy finds this window through getTopWindow, so it has to be
        // the top one.
        Platform::bringWindowToTop(window_->get());
        target_ = makeHeapObject<DrawingContext>(window_, nullptr);
        offscreen_ = makeHeapObject<OffscreenDrawingContext>(target_, width, height);
        impl_ = makeHeapObject<GuiDrawerImpl>(offscreen_);
    }

    GuiDrawerImpl& impl() { return *impl_; }
    const HeapObjectPtr<GuiDrawerImpl>& implPointer() const { return impl_; }
    OffscreenDrawingContext& offscreen() { return *offscreen_; }
    Platform::ColourRef at(int32_t x, int32_t y) const
    {
        return Platform::getPixel(offscreen_->get(), x, y);
    }
    // Rows of '#' for the colour and '.' for anything else.
    std::vector<std::string> picture(GuiColour colour) const
    {
        // The result is indexed by row first, so the pixel at (x, y) is rows[y][x].
        std::vector<std::string> rows;
        for (int32_t y = 0; y < height_; ++y) {
            std::string row;
            for (int32_t x = 0; x < width_; ++x) {
                row += at(x, y) == colour.toColourRef() ? '#' : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Counts over the whole bitmap, so a pixel painted outside the expected shape changes the
    // number as well.
    int32_t count(GuiColour colour) const
    {
        int32_t n = 0;
        for (const std::string& row : picture(colour)) {
            n += static_cast<int32_t>(std::count(row.begin(), row.end(), '#'));
        }
        return n;
    }

private:
    int32_t width_;
    int32_t height_;
    // The pointers stand in order of dependency. Members are destroyed in reverse, so the drawer
    // lets go first and the window last.
    HeapObjectPtr<WinHandle> window_;
    HeapObjectPtr<DrawingContext> target_;
    HeapObjectPtr<OffscreenDrawingContext> offscreen_;
    HeapObjectPtr<GuiDrawerImpl> impl_;
};

TEST(GuiDrawerImpl, LinesDrawBothEndsWhenStraight)
{
    struct Case {
        int32_t x1, y1, x2, y2;
        std::vector<std::string> picture;
    };
    // A horizontal or vertical line includes its end point: 5 to 9 gives five pixels, and swapping
    // the ends makes no difference. Equal ends draw nothing, and a diagonal leaves out its last
    // pixel, so (0,0)-(3,3) stops at (2,2).
    const Case cases[] = {
        {5, 1, 5, 1, {"..........", "..........", "..........", ".........."}},
        {5, 1, 9, 1, {"..........", ".....#####", "..........", ".........."}},
        {4, 1, 1, 1, {"..........", ".####.....", "..........", ".........."}},
        {0, 0, 0, 2, {"#.........", "#.........", "#.........", ".........."}},
        {2, 3, 2, 1, {"..........", "..#.......", "..#.......", "..#......."}},
        {0, 0, 3, 3, {"#.........", ".#........", "..#.......", ".........."}},
    };
    for (const Case& c : cases) {
        Paint paint(10, 4);
        paint.impl().drawLine(c.x1, c.y1, c.x2, c.y2, Red);
        EXPECT_EQ(paint.picture(Red), c.picture)
            << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    }
}

TEST(GuiDrawerImpl, AFrameDrawsTheBorderPixelsOnly)
{
    Paint paint(6, 5);
    paint.impl().drawFrame(0, 0, 4, 3, Red);
    EXPECT_EQ(paint.picture(Red),
              (std::vector<std::string>{"####..", "#..#..", "####..", "......", "......"}));
    // Two full rows of 4 and one pixel at each side of the middle row: 2 * 4 + 2 = 10.
    EXPECT_EQ(paint.count(Red), 10);
}

TEST(GuiDrawerImpl, RaisedAndSunkenBoxesPutTheirEdgesOutsideTheFill)
{
    Paint paint(40, 24);
    // The rectangle given here is the fill, columns 10 to 29 and rows 10 to 17. The edges lie one
    // pixel further out, on columns 9 and 30 and rows 9 and 18.
    paint.impl().fillRaisedRect(10, 10, 20, 8, Fill, Dark, Bright);
    EXPECT_EQ(paint.count(Fill), 20 * 8);
    EXPECT_EQ(paint.at(10, 10), Fill.toColourRef());
    EXPECT_EQ(paint.at(29, 17), Fill.toColourRef());
    EXPECT_EQ(paint.at(9, 9), Bright.toColourRef());
    EXPECT_EQ(paint.at(29, 9), Bright.toColourRef());
    EXPECT_EQ(paint.at(9, 17), Bright.toColourRef());
    // Of the four corners only the top left one is bright; the dark edges take the other three.
    EXPECT_EQ(paint.at(9, 18), Dark.toColourRef());
    EXPECT_EQ(paint.at(30, 18), Dark.toColourRef());
    EXPECT_EQ(paint.at(30, 9), Dark.toColourRef());
    // The edge ring is 22 by 10 pixels outside, which makes 21 + 21 + 9 + 9 = 60 without counting
    // a corner twice.
    EXPECT_EQ(paint.count(Bright) + paint.count(Dark), 2 * 21 + 2 * 9);

    Paint sunken(40, 24);
    // The inset variant takes the outer rectangle instead: 22 by 10 at (9, 9) leaves the same 20
    // by 8 fill at (10, 10). Being sunken, it has the dark edge at the top left and the bright one
    // at the bottom right.
    sunken.impl().fillSunkenRectInset(9, 9, 22, 10, Fill, Dark, Bright);
    EXPECT_EQ(sunken.count(Fill), 20 * 8);
    EXPECT_EQ(sunken.at(9, 9), Dark.toColourRef());
    EXPECT_EQ(sunken.at(30, 18), Bright.toColourRef());
}

TEST(GuiDrawerImpl, ArrowsHaveAnEvenWidth)
{
    Paint paint(8, 6);
    paint.impl().drawArrowUp(0, 0, 6, 4, Red);
    const std::vector<std::string> six = paint.picture(Red);
    // A width of 6 spans columns 0 to 6, seven pixels, so the tip has a middle column to stand on,
    // column 3.
    EXPECT_EQ(six[0], "...#....");
    EXPECT_EQ(six[4], "#######.");
    Paint odd(8, 6);
    // Fractions are dropped, not rounded: 0.9 becomes 0 and 4.5 becomes 4. The width 7.8 ends as
    // 6, the even number below 7, which gives the same picture as above.
    odd.impl().drawArrowUp(0.9, 0.2, 7.8, 4.5, Red);
    EXPECT_EQ(odd.picture(Red), six);

    Paint right(8, 6);
    right.impl().drawArrowRight(0, 0, 4, 4, Red);
    // The tip at (4, 2), the back edge on column 0 from row 0 to row 4.
    const std::vector<std::string> r = right.picture(Red);
    EXPECT_EQ(r[2], "#####...");
    for (int32_t y = 0; y < 5; ++y) {
        EXPECT_EQ(r[static_cast<size_t>(y)][0], '#') << y;
    }
    EXPECT_EQ(r[5], "........");
}

TEST(GuiDrawerImpl, ImagesAreComposedOverTheBackground)
{
    // Alpha 128, 255 and 0 over the background (0, 40, 80).
    const unsigned char rgba[] = {200, 200, 200, 128, 1, 2, 3, 255, 9, 9, 9, 0};
    auto image = makeHeapObject<PngImage>(3, 1, ByteArray(rgba, sizeof rgba));
    Paint paint(5, 2);
    paint.impl().drawImage(image, 1, 1, 1.0, GuiColour{0, 40, 80});
    // Red is (200 * 128 + 0 * 127) / 255 = 100.4, green (25600 + 40 * 127) / 255 = 120.3 and blue
    // (25600 + 80 * 127) / 255 = 140.2, each rounded to the nearest whole number.
    EXPECT_EQ(paint.at(1, 1), Platform::rgbColour(100, 120, 140));
    EXPECT_EQ(paint.at(2, 1), Platform::rgbColour(1, 2, 3));
    // A fully transparent pixel takes the background colour passed in, not the black already in
    // the bitmap.
    EXPECT_EQ(paint.at(3, 1), Platform::rgbColour(0, 40, 80));
    // Outside the image the passed background is not painted.
    EXPECT_EQ(paint.at(0, 1), 0u);
    EXPECT_EQ(paint.at(1, 0), 0u);
}

TEST(GuiDrawerImpl, AComposedChannelIsRoundedExactly)
{
    // Steps of 5 and 3 both land on 255, so the two ends of value and alpha are covered along with
    // the middle.
    for (int value = 0; value < 256; value += 5) {
        for (int alpha = 0; alpha < 256; alpha += 3) {
            for (const int background : {0, 77, 255}) {
                const double exact = (value * alpha + background * (255 - alpha)) / 255.0;
                EXPECT_EQ(composeChannel(static_cast<uint8_t>(value), static_cast<uint8_t>(alpha),
                                         static_cast<uint8_t>(background)),
                          static_cast<int>(exact + 0.5))
                    << value << " " << alpha << " " << background;
            }
        }
    }
}

TEST(GuiDrawerImpl, AScaledImageCoversTheRoundedSize)
{
    auto image = makeHeapObject<PngImage>(10, 5, ByteArray(10 * 5 * 4, 255));
    Paint paint(20, 10);
    paint.impl().drawImage(image, 2, 1, 1.5, GuiColour{});
    const GuiColour white{255, 255, 255};
    int32_t covered = 0;
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            // Anything not black counts, so edge pixels that are only partly covered are included.
            covered += paint.at(x, y) != 0u ? 1 : 0;
        }
    }
    // 10 * 1.5 = 15 columns, and 5 * 1.5 = 7.5 is rounded up to 8 rows. Starting at (2, 1), the
    // image ends at column 16 and row 8.
    EXPECT_EQ(covered, 15 * 8);
    EXPECT_EQ(paint.at(2, 1), white.toColourRef());
    EXPECT_EQ(paint.at(15, 7), white.toColourRef());
    // The far edges blend with what lies below, as GDI+ draws them.
    EXPECT_NE(paint.at(16, 8), 0u);
    EXPECT_NE(paint.at(16, 8), white.toColourRef());
    EXPECT_EQ(paint.at(17, 8), 0u);
    EXPECT_EQ(paint.at(16, 9), 0u);
}

TEST(GuiDrawerImpl, OnlyAScaledImageStartsGdiplusAndItRunsUntilTheContextGoes)
{
    auto image = makeHeapObject<PngImage>(4, 2, ByteArray(4 * 2 * 4, 255));
    // Only the difference from this count is checked, so tokens held elsewhere in the process do
    // not matter.
    const int32_t before = Platform::gdiplusTokenCount();
    {
        Paint paint(20, 10);
        paint.impl().drawImage(image, 0, 0, 1.0, GuiColour{});
        EXPECT_FALSE(paint.offscreen().isGdiplusStarted());
        EXPECT_EQ(Platform::gdiplusTokenCount(), before);
        paint.impl().drawImage(image, 0, 0, 1.5, GuiColour{});
        paint.impl().drawImage(image, 8, 0, 2.0, GuiColour{});
        EXPECT_TRUE(paint.offscreen().isGdiplusStarted());
        // Two scaled images cost one token: the second finds GDI+ already started for this
        // context.
        EXPECT_EQ(Platform::gdiplusTokenCount(), before + 1);
    }
    EXPECT_EQ(Platform::gdiplusTokenCount(), before);
}

TEST(GuiDrawerImpl, ClipsArePushedAndPoppedInPairs)
{
    Paint paint(6, 4);
    paint.impl().popClip(); // nothing saved: nothing changes
    paint.impl().pushClip(1, 1, 2, 2);
    // A nested clip is cut with the one before it: columns 1 to 2 and columns 2 to 5 share only
    // column 2, and rows 1 to 2 remain.
    paint.impl().pushClip(2, 0, 4, 4);
    paint.impl().fillRect(0, 0, 6, 4, Red);
    EXPECT_EQ(paint.picture(Red),
              (std::vector<std::string>{"......", "..#...", "..#...", "......"}));
    paint.impl().popClip();
    paint.impl().fillRect(0, 0, 6, 4, Fill);
    // The first 2 by 2 clip is back, and its fill also covers the two red pixels.
    EXPECT_EQ(paint.count(Fill), 4);
    paint.impl().popClip();
    // The last pop takes the clip away altogether, so the next fill reaches all 6 * 4 pixels.
    EXPECT_FALSE(paint.offscreen().getClipRegion());
    paint.impl().fillRect(0, 0, 6, 4, Dark);
    EXPECT_EQ(paint.count(Dark), 24);
}

TEST(GuiDrawer, ElementCoordinatesAndColourIdsBecomeDevicePixelsAndColours)
{
    Paint paint(8, 5);
    auto drawer = makeHeapObject<GuiDrawer>(paint.implPointer());
    // Before core data is set, a colour id resolves to black.
    EXPECT_EQ(drawer->colourOf(GuiColourId::Background), (GuiColour{0, 0, 0}));
    drawer->setCoreData(makeHeapObject<GuiCoreData>(nullptr));
    drawer->translate(3, 1);
    // Offsets add up to (4, 2), so the 2 by 2 rectangle lands on columns 4 to 5 and rows 2 to 3.
    drawer->translate(1, 1);
    drawer->fillRect(0, 0, 2, 2, GuiColourId::SelectionBackground);
    const GuiColour blue{166, 201, 255};
    EXPECT_EQ(paint.picture(blue), (std::vector<std::string>{"........", "........", "....##..",
                                                             "....##..", "........"}));
    // Clips are given in element coordinates too: this one leaves just device pixel (4, 2). The
    // first line falls on row 0, outside it, and the second loses all but its first pixel.
    drawer->pushClip(0, 0, 1, 1);
    drawer->drawLine(-4, -2, 3, -2, GuiColourId::Disabled);
    drawer->drawLine(0, 0, 3, 0, GuiColourId::Disabled);
    drawer->popClip();
    EXPECT_EQ(paint.count(GuiColour{112, 112, 112}), 1);
    EXPECT_EQ(paint.at(4, 2), (GuiColour{112, 112, 112}).toColourRef());
}

TEST(OffscreenDrawingContext, APaintReachesTheWindowInOneCopy)
{
    Paint paint(4, 3);
    paint.impl().fillRect(1, 1, 2, 1, Red);
    Platform::WindowHandle window = Platform::getTopWindow();
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> before;
    ASSERT_TRUE(Platform::captureWindow(window, width, height, before));
    // Pixels are stored row by row, so (1, 1) in a window 4 wide is index 5. The fill must not
    // show there before the copy.
    EXPECT_NE(before[5], Red.toColourRef());
    paint.offscreen().copyToTarget();
    std::vector<uint32_t> after;
    Platform::captureWindow(window, width, height, after);
    EXPECT_EQ(after[5], Red.toColourRef());
    EXPECT_EQ(after[6], Red.toColourRef());
    EXPECT_EQ(after[0], 0u);
}

} // namespace
