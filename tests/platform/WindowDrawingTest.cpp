/*
 * Checks drawing into windows on the shared screen, and the screenshots taken of them. Tests place
 * windows at fixed screen positions, fill them through a device context and read single pixels
 * back by capturing the window. What a window shows is therefore what the screen holds in its
 * place, including parts of another window lying above it.
 */
#include "platform/Gdi.h"
#include "platform/WindowSystem.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <vector>

using namespace Platform;

namespace {

constexpr ColourRef Red = rgbColour(255, 0, 0);
constexpr ColourRef Green = rgbColour(0, 200, 0);

// The class is registered on every call and the result ignored, so any test may run first or
// alone. The window starts hidden until showWindow is called.
WindowHandle newWindow(int32_t x, int32_t y, int32_t width, int32_t height)
{
    registerWindowClass(WindowClass{u"zs-drawing-window", defaultWindowProcedure, true});
    return createWindow(u"zs-drawing-window", u"w", WindowStylePopup, x, y, width, height, nullptr);
}

// getWindowRect gives screen coordinates, while drawing starts at 0,0 in the window, so only the
// differences are used. The brush and the context are given back before returning.
void paint(WindowHandle window, ColourRef colour)
{
    DeviceContext* dc = getWindowDeviceContext(window);
    ASSERT_NE(dc, nullptr);
    const GdiObject brush = createSolidBrush(colour);
    DeviceRect rect;
    getWindowRect(window, rect);
    fillRect(dc, DeviceRect{0, 0, rect.right - rect.left, rect.bottom - rect.top}, brush);
    deleteObject(brush);
    releaseWindowDeviceContext(window, dc);
}

ColourRef pixelOf(WindowHandle window, int32_t x, int32_t y)
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    if (!captureWindow(window, width, height, pixels)) {
        return ColourInvalid;
    }
    // Pixels lie row by row: in a window 20 wide, x 9 and y 9 is index 189.
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

TEST(WindowDrawing, AWindowDrawsOnlyWhereItIsShownAndUncovered)
{
    // The lower window covers screen columns 600 to 619 and the upper 610 to 629, so columns 10 to
    // 19 of the one are columns 0 to 9 of the other.
    const WindowHandle lower = newWindow(600, 600, 20, 10);
    const WindowHandle upper = newWindow(610, 600, 20, 10);
    paint(lower, Red); // hidden: nothing reaches the screen
    EXPECT_EQ(pixelOf(lower, 0, 0), rgbColour(0, 0, 0));

    showWindow(lower, ShowShow);
    showWindow(upper, ShowShow);
    paint(lower, Red);
    paint(upper, Green);
    paint(lower, Red); // the upper window keeps its pixels
    EXPECT_EQ(pixelOf(lower, 9, 9), Red);
    EXPECT_EQ(pixelOf(lower, 10, 0), Green);
    EXPECT_EQ(pixelOf(upper, 19, 9), Green);

    bringWindowToTop(lower);
    paint(lower, Red);
    // Column 0 of the upper window now lies under the lower one. Its column 10 is screen column
    // 620, just past the lower window, and keeps its green.
    EXPECT_EQ(pixelOf(upper, 0, 0), Red);
    EXPECT_EQ(pixelOf(upper, 10, 0), Green);
    destroyWindow(lower);
    destroyWindow(upper);
}

TEST(WindowDrawing, AWindowOffTheScreenKeepsWhatIsOnIt)
{
    // Starting at -5, the window has its columns 0 to 4 left of the screen, so the clip box begins
    // at column 5 and captures show black before it.
    const WindowHandle window = newWindow(-5, 700, 10, 4);
    showWindow(window, ShowShow);
    DeviceContext* dc = getWindowDeviceContext(window);
    DeviceRect box;
    EXPECT_EQ(getClipBox(dc, box), RegionSimple);
    EXPECT_EQ(box, (DeviceRect{5, 0, 10, 4}));
    releaseWindowDeviceContext(window, dc);
    paint(window, Green);
    EXPECT_EQ(pixelOf(window, 4, 0), rgbColour(0, 0, 0));
    EXPECT_EQ(pixelOf(window, 5, 0), Green);
    destroyWindow(window);
}

TEST(WindowDrawing, AScreenshotIsAnRgbPngOfTheWindow)
{
    const WindowHandle window = newWindow(700, 800, 3, 2);
    showWindow(window, ShowShow);
    paint(window, Green);
    DeviceContext* dc = getWindowDeviceContext(window);
    setPixel(dc, 2, 1, Red);
    releaseWindowDeviceContext(window, dc);

    ZsTest::TempDir dir;
    const std::string path = (dir.path() / "shot.png").string();
    ASSERT_TRUE(saveWindowScreenshot(window, path));
    png_image image{};
    // libpng requires the version to be set and the rest zeroed before the first call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    // Rows are packed at 3 bytes a pixel, 18 in all: the first three are the pixel at 0,0, the
    // last three the one at 2,1 that was set to red.
    EXPECT_EQ(std::vector<png_byte>(rgb.begin(), rgb.begin() + 3),
              (std::vector<png_byte>{0, 200, 0}));
    EXPECT_EQ(std::vector<png_byte>(rgb.end() - 3, rgb.end()), (std::vector<png_byte>{255, 0, 0}));
    destroyWindow(window);
    EXPECT_FALSE(saveWindowScreenshot(window, path));
}

} // namespace
