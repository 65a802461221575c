/*
 * Checks drawing by painting into small in-memory bitmaps and reading the pixels back. The drawing
 * tests build a MemoryCanvas, draw through its device context and compare the result with rows of
 * '#' and '.', or with a colour worked out pixel by pixel. Rectangles are half-open: left and top
 * belong to them, right and bottom do not. Pen, brush, clip region, viewport origin and current
 * position are state of the context, so they are set before the drawing they are meant for.
 * Handles are freed by hand, and a bitmap has to be selected out of its context before it can be
 * deleted.
 */
#include "platform/Gdi.h"
#include "platform/WindowSystem.h"

#include "support/RecordingPrintDevice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace Platform;

namespace {

// The ground colour of a fresh canvas, so a pixel that still reads White was not visibly drawn on.
constexpr ColourRef White = rgbColour(255, 255, 255);
constexpr ColourRef Red = rgbColour(255, 0, 0);
constexpr ColourRef Blue = rgbColour(0, 0, 255);

// A memory context on a white bitmap of its own.
class MemoryCanvas {
public:
    MemoryCanvas(int32_t width, int32_t height) : width_(width), height_(height)
    {
        dc_ = createCompatibleDc(nullptr);
        bitmap_ = createCompatibleBitmap(dc_, width, height);
        // The bitmap selected before is kept, because the destructor has to put it back to release
        // this one.
        previous_ = selectObject(dc_, bitmap_);
        const GdiObject brush = getStockObject(StockWhiteBrush);
        fillRect(dc_, DeviceRect{0, 0, width, height}, brush);
    }
    ~MemoryCanvas()
    {
        // The order matters: deleteObject refuses a bitmap that is still selected, so the old one
        // goes back in first, and the context is deleted last because selectObject needs it.
        selectObject(dc_, previous_);
        deleteObject(bitmap_);
        deleteDc(dc_);
    }
    // A copy would hold the same handles, and both destructors would delete them.
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    DeviceContext* dc() const { return dc_; }
    GdiObject bitmap() const { return bitmap_; }

    // Rows of '#' (the colour) and '.' (anything else).
    std::vector<std::string> picture(ColourRef colour) const
    {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < height_; ++y) {
            std::string row;
            for (int32_t x = 0; x < width_; ++x) {
                // A '.' only says that the pixel is not the colour asked for; it may be white,
                // another colour or a value that stands for no pixel.
                row += getPixel(dc_, x, y) == colour ? '#' : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }

private:
    int32_t width_;
    int32_t height_;
    DeviceContext* dc_ = nullptr;
    GdiObject bitmap_ = nullptr;
    GdiObject previous_ = nullptr;
};

void usePen(DeviceContext* dc, ColourRef colour)
{
    // The stock pen takes its colour from the context, so there is no pen to create or delete, and
    // a later setDcPenColour is enough to change it.
    selectObject(dc, getStockObject(StockDcPen));
    setDcPenColour(dc, colour);
}

TEST(Gdi, FillRectHoldsTheLeftAndTopEdgeOnly)
{
    MemoryCanvas canvas(6, 4);
    const GdiObject brush = createSolidBrush(Red);
    // Columns 1 to 3 and rows 1 to 2 are filled: right 4 and bottom 3 lie just outside.
    EXPECT_TRUE(fillRect(canvas.dc(), DeviceRect{1, 1, 4, 3}, brush));
    deleteObject(brush);
    EXPECT_EQ(canvas.picture(Red),
              (std::vector<std::string>{"......", ".###..", ".###..", "......"}));
}

TEST(Gdi, LinesLeaveOutTheirEndPoint)
{
    struct Case {
        DevicePoint from;
        DevicePoint to;
        std::vector<std::string> picture;
    };
    // In the sloped case from (0,3) to (4,1), y falls by half a pixel per column: 3, 2.5, 2, 1.5.
    // The ties go to the smaller y, which gives rows 3, 2, 2, 1. The way back meets the same ties
    // and settles them alike, so the two pictures differ only in which end is left out.
    const Case cases[] = {
        {{1, 1}, {5, 1}, {"......", ".####.", "......", "......"}},
        {{5, 2}, {1, 2}, {"......", "......", "..####", "......"}},
        {{0, 0}, {0, 3}, {"#.....", "#.....", "#.....", "......"}},
        {{2, 2}, {2, 2}, {"......", "......", "......", "......"}},
        {{0, 0}, {3, 3}, {"#.....", ".#....", "..#...", "......"}},
        // Halfway between two pixels the smaller minor coordinate wins,
        // whichever way the line runs.
        {{0, 3}, {4, 1}, {"......", "...#..", ".##...", "#....."}},
        {{4, 1}, {0, 3}, {"......", "...##.", ".##...", "......"}},
        {{5, 0}, {3, 4}, {".....#", "....#.", "....#.", "...#.."}},
        {{3, 4}, {5, 0}, {"......", "....#.", "....#.", "...#.."}},
    };
    for (const Case& c : cases) {
        // A new canvas for each case, so that pixels of an earlier line cannot show up in the next
        // picture.
        MemoryCanvas canvas(6, 4);
        usePen(canvas.dc(), Red);
        moveTo(canvas.dc(), c.from.x, c.from.y, nullptr);
        EXPECT_TRUE(lineTo(canvas.dc(), c.to.x, c.to.y));
        EXPECT_EQ(canvas.picture(Red), c.picture) << c.from.x << "," << c.from.y;
        DevicePoint position;
        ASSERT_TRUE(getCurrentPosition(canvas.dc(), position));
        // The position moves onto the end point although that pixel was not drawn. A line that
        // goes on from here starts with it, so joined lines have no gap and draw no joint twice.
        EXPECT_EQ(position, c.to);
    }
}

TEST(Gdi, APolygonIsFilledAndOutlinedWithThePen)
{
    MemoryCanvas canvas(8, 6);
    usePen(canvas.dc(), Red);
    selectObject(canvas.dc(), getStockObject(StockDcBrush));
    // Fill and outline share one colour, so a hole or a gap between the two would show as a '.'
    // inside a row.
    setDcBrushColour(canvas.dc(), Red);
    const DevicePoint arrow[] = {{3, 0}, {6, 4}, {0, 4}};
    EXPECT_TRUE(polygon(canvas.dc(), arrow, 3));
    const std::vector<std::string> picture = canvas.picture(Red);
    // The base runs from column 0 to column 6 with both corners drawn: unlike a single line, the
    // closed outline leaves no end point out.
    EXPECT_EQ(picture[4], "#######.");
    EXPECT_EQ(picture[0], "...#....");
    EXPECT_EQ(picture[5], "........");
    for (const std::string& row : picture) {
        // Every row is one solid run.
        const auto first = row.find('#');
        if (first != std::string::npos) {
            // The first '.' after the run starts must come right behind the last '#'. In row 4 the
            // run starts at 0, the last '#' is at 6 and the next '.' at 7. There is such a '.' to
            // find because the arrow ends at column 6 of 8.
            EXPECT_EQ(row.find('.', first), row.rfind('#') + 1) << row;
        }
    }
}

TEST(Gdi, ABrushWithoutColourFillsNothingAndTheOutlineStays)
{
    MemoryCanvas canvas(8, 6);
    usePen(canvas.dc(), Red);
    selectObject(canvas.dc(), getStockObject(StockNullBrush));
    // Four points are enough: the outline closes itself from (1,4) back to (1,1).
    const DevicePoint box[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    EXPECT_TRUE(polygon(canvas.dc(), box, 4));
    EXPECT_EQ(canvas.picture(Red), (std::vector<std::string>{"........", ".#####..", ".#...#..",
                                                             ".#...#..", ".#####..", "........"}));
}

TEST(Gdi, ClipRectanglesLimitDrawingAndAreRemovedWithNoRegion)
{
    MemoryCanvas canvas(6, 4);
    // An empty region made only to receive a copy; getClipRegion writes into a region that exists
    // already.
    const GdiObject region = createRectRegion(0, 0, 0, 0);
    // Zero says that the context has no clip region. The clip box is then the whole surface, as
    // the next checks show.
    EXPECT_EQ(getClipRegion(canvas.dc(), region), 0);
    DeviceRect box;
    EXPECT_EQ(getClipBox(canvas.dc(), box), RegionSimple);
    EXPECT_EQ(box, (DeviceRect{0, 0, 6, 4}));

    EXPECT_EQ(intersectClipRect(canvas.dc(), 2, 1, 4, 3), RegionSimple);
    EXPECT_EQ(getClipBox(canvas.dc(), box), RegionSimple);
    EXPECT_EQ(box, (DeviceRect{2, 1, 4, 3}));
    // One says that there is a clip region and that it was copied into the handle. The copy is
    // used further down to restore the clip.
    EXPECT_EQ(getClipRegion(canvas.dc(), region), 1);
    EXPECT_EQ(getRegionBox(region, box), RegionSimple);
    EXPECT_EQ(box, (DeviceRect{2, 1, 4, 3}));

    const GdiObject brush = createSolidBrush(Red);
    fillRect(canvas.dc(), DeviceRect{0, 0, 6, 4}, brush);
    EXPECT_EQ(canvas.picture(Red),
              (std::vector<std::string>{"......", "..##..", "..##..", "......"}));

    // Columns 5 to 6 share nothing with the clip of columns 2 to 4, so the clip becomes empty.
    // That is not the same as having no clip: an empty one refuses every pixel, none at all lets
    // the whole surface through.
    EXPECT_EQ(intersectClipRect(canvas.dc(), 5, 0, 6, 4), RegionNull);
    EXPECT_EQ(setPixel(canvas.dc(), 2, 1, Blue), ColourInvalid);

    // The saved region comes back, then no region at all.
    EXPECT_EQ(selectClipRegion(canvas.dc(), region), RegionSimple);
    // setPixel returns the colour it set, or ColourInvalid for a pixel outside the clip. (2,1)
    // lies in the restored rectangle, (0,0) does not.
    EXPECT_EQ(setPixel(canvas.dc(), 2, 1, Blue), Blue);
    EXPECT_EQ(setPixel(canvas.dc(), 0, 0, Blue), ColourInvalid);
    EXPECT_EQ(selectClipRegion(canvas.dc(), nullptr), RegionSimple);
    EXPECT_EQ(getClipRegion(canvas.dc(), region), 0);
    EXPECT_EQ(setPixel(canvas.dc(), 0, 0, Blue), Blue);
    deleteObject(brush);
    deleteObject(region);
}

TEST(Gdi, TheViewportOriginMovesDrawingAndClipping)
{
    MemoryCanvas canvas(6, 4);
    canvas.dc()->setViewportOrigin(2, 1);
    // The rectangle is given relative to the origin (2,1), so on the surface it covers columns 2
    // to 3 and rows 1 to 2.
    EXPECT_EQ(intersectClipRect(canvas.dc(), 0, 0, 2, 2), RegionSimple);
    DeviceRect box;
    getClipBox(canvas.dc(), box);
    // The clip box comes back in the same moved coordinates in which the clip was set, not in
    // those of the surface.
    EXPECT_EQ(box, (DeviceRect{0, 0, 2, 2}));
    const GdiObject brush = createSolidBrush(Red);
    // With the origin added this is {0, 0, 6, 4}, the whole surface, so it is the clip alone that
    // limits the red area.
    fillRect(canvas.dc(), DeviceRect{-2, -1, 4, 3}, brush);
    deleteObject(brush);
    // picture() reads through the same context; with the origin still moved, its (0,0) would be
    // surface pixel (2,1).
    canvas.dc()->setViewportOrigin(0, 0);
    EXPECT_EQ(canvas.picture(Red),
              (std::vector<std::string>{"......", "..##..", "..##..", "......"}));
}

TEST(Gdi, DeviceIndependentRowsFillABitmapInBothRowOrders)
{
    // Two rows of three 24-bit pixels, each row padded to 12 bytes.
    const std::vector<uint8_t> rows = {
        0,   0,   255, 0, 255, 0, 255, 0,  0,  9, 9, 9, // red, green, blue
        255, 255, 255, 0, 0,   0, 10,  20, 30, 9, 9, 9, // white, black, (30, 20, 10)
    };
    for (const bool topDown : {true, false}) {
        MemoryCanvas canvas(3, 2);
        BitmapInfoHeader header;
        header.width = 3;
        // A negative height means that the first row of the data is the top one; a positive height
        // means that the rows start at the bottom.
        header.height = topDown ? -2 : 2;
        header.bitCount = 24;
        selectObject(canvas.dc(), getStockObject(StockWhiteBrush)); // any; bitmap stays
        DeviceContext* other = createCompatibleDc(nullptr);
        const GdiObject bitmap = createCompatibleBitmap(canvas.dc(), 3, 2);
        // The result is the number of rows set. The rows go into a bitmap that is not selected
        // anywhere yet; to copy from it, it has to be selected into a context, which the next step
        // does.
        EXPECT_EQ(setDiBits(canvas.dc(), bitmap, 0, 2, rows.data(), header, DibRgbColours), 2);
        const GdiObject old = selectObject(other, bitmap);
        EXPECT_FALSE(deleteObject(bitmap)); // still selected
        EXPECT_TRUE(bitBlt(canvas.dc(), 0, 0, 3, 2, other, 0, 0, RasterSourceCopy));
        // The line on which the first data row ends up: 0 for top-down rows, 1 of 2 for bottom-up
        // ones.
        const int32_t first = topDown ? 0 : 1;
        const int32_t second = topDown ? 1 : 0;
        EXPECT_EQ(getPixel(canvas.dc(), 0, first), Red);
        EXPECT_EQ(getPixel(canvas.dc(), 1, first), rgbColour(0, 255, 0));
        EXPECT_EQ(getPixel(canvas.dc(), 2, first), Blue);
        EXPECT_EQ(getPixel(canvas.dc(), 0, second), White);
        EXPECT_EQ(getPixel(canvas.dc(), 2, second), rgbColour(30, 20, 10));
        selectObject(other, old);
        // The same call failed while the bitmap was selected; it succeeds now that the old one is
        // back in the context.
        EXPECT_TRUE(deleteObject(bitmap));
        deleteDc(other);
    }
}

// A colour of its own for every pixel of a small source.
ColourRef patternAt(int32_t x, int32_t y)
{
    // Red holds the column and green the row, so a wrong pixel tells where it came from: (2,1)
    // gives (21, 11, 7). The values stay distinct and fit a byte up to coordinate 25, and the
    // fixed blue keeps them apart from White.
    return rgbColour(static_cast<uint8_t>(10 * x + 1), static_cast<uint8_t>(10 * y + 1), 7);
}

void paintPattern(DeviceContext* dc, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            setPixel(dc, x, y, patternAt(x, y));
        }
    }
}

TEST(Gdi, ABlockTransferCopiesOnlyWhatIsOnTheSourceAndInTheDrawnArea)
{
    constexpr int32_t kSourceWidth = 4;
    constexpr int32_t kSourceHeight = 3;
    struct Case {
        const char* name;
        int32_t x, y, width, height, sourceX, sourceY;
        std::optional<DeviceRect> clip;
    };
    const Case cases[] = {
        {"whole, moved", 1, 1, 4, 3, 0, 0, std::nullopt},
        {"source beyond its right and bottom edge", 0, 0, 4, 3, 2, 1, std::nullopt},
        {"source before its left and top edge", 0, 0, 3, 3, -1, -1, std::nullopt},
        {"target clipped", 0, 0, 4, 3, 0, 0, DeviceRect{2, 0, 6, 2}},
        {"target beyond its surface", 4, 2, 4, 3, 0, 0, std::nullopt},
        {"target before its surface", -2, -1, 4, 3, 0, 0, DeviceRect{0, 0, 1, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryCanvas source(kSourceWidth, kSourceHeight);
        paintPattern(source.dc(), kSourceWidth, kSourceHeight);
        MemoryCanvas target(6, 4);
        if (c.clip) {
            intersectClipRect(target.dc(), c.clip->left, c.clip->top, c.clip->right,
                              c.clip->bottom);
        }
        EXPECT_TRUE(bitBlt(target.dc(), c.x, c.y, c.width, c.height, source.dc(), c.sourceX,
                           c.sourceY, RasterSourceCopy));
        // The clip has served its purpose and must go before the check, which reads pixels outside
        // it too.
        selectClipRegion(target.dc(), nullptr);
        for (int32_t ty = 0; ty < 4; ++ty) {
            for (int32_t tx = 0; tx < 6; ++tx) {
                // Undoes the move of the copy. With the source starting at column 2 and the target
                // at 0, target column 1 takes source column 3, while column 2 would need column 4
                // of a source 4 wide and so stays white.
                const int32_t sx = tx - c.x + c.sourceX;
                const int32_t sy = ty - c.y + c.sourceY;
                // Needed beside the source check: in the case that starts at -1,-1, target column
                // 3 maps to source column 2, which exists, but the block is only 3 wide.
                const bool inBlock =
                    tx >= c.x && tx < c.x + c.width && ty >= c.y && ty < c.y + c.height;
                const bool onSource = sx >= 0 && sx < kSourceWidth && sy >= 0 && sy < kSourceHeight;
                const bool clipped = c.clip && (tx < c.clip->left || tx >= c.clip->right ||
                                                ty < c.clip->top || ty >= c.clip->bottom);
                const ColourRef expected =
                    inBlock && onSource && !clipped ? patternAt(sx, sy) : White;
                EXPECT_EQ(getPixel(target.dc(), tx, ty), expected) << tx << "," << ty;
            }
        }
    }
}

TEST(Gdi, ABlockTransferWithinOneBitmapReadsTheSourceBeforeWritingIt)
{
    struct Case {
        int32_t x, y, sourceX, sourceY;
    };
    // The block moves down and right, up and left, right, and down, so no single fixed copying
    // order gets all four right. Moving by (1,1) from the top left, for example, would overwrite
    // (1,1) before it is read for (2,2).
    for (const Case c : {Case{1, 1, 0, 0}, Case{0, 0, 1, 1}, Case{1, 0, 0, 0}, Case{0, 1, 0, 0}}) {
        SCOPED_TRACE(testing::Message()
                     << c.x << "," << c.y << " from " << c.sourceX << "," << c.sourceY);
        MemoryCanvas canvas(4, 4);
        paintPattern(canvas.dc(), 4, 4);
        EXPECT_TRUE(bitBlt(canvas.dc(), c.x, c.y, 3, 3, canvas.dc(), c.sourceX, c.sourceY,
                           RasterSourceCopy));
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 4; ++x) {
                const bool inBlock = x >= c.x && x < c.x + 3 && y >= c.y && y < c.y + 3;
                // Inside the block the pattern as it was before the copy is expected, not one
                // already overwritten; outside it the pixels keep their own.
                const ColourRef expected =
                    inBlock ? patternAt(x - c.x + c.sourceX, y - c.y + c.sourceY) : patternAt(x, y);
                EXPECT_EQ(getPixel(canvas.dc(), x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(Gdi, RowsOfAnUnsupportedFormatAreRefused)
{
    MemoryCanvas canvas(2, 2);
    const uint8_t bits[16] = {};
    BitmapInfoHeader header;
    header.width = 2;
    header.height = 2;
    header.bitCount = 8;
    // A refusal shows in two ways: no rows are set, and the last window error holds the reason.
    EXPECT_EQ(setDiBits(canvas.dc(), canvas.bitmap(), 0, 2, bits, header, DibRgbColours), 0);
    EXPECT_EQ(getLastWindowError(), WindowErrorInvalidParameter);
}

TEST(Gdi, ScaledPixelsCoverTheTargetAndBlendNeighbours)
{
    MemoryCanvas canvas(8, 2);
    const ColourRef source[] = {rgbColour(0, 0, 0), rgbColour(200, 100, 50)};
    // Two source pixels are spread over columns 1 to 4. Target centres fall at -0.25, 0.25, 0.75
    // and 1.25 of the source. The outer two are held at the edge pixels, the inner two blend: a
    // quarter of 50 is 12.5, rounded to 13, and three quarters are 37.5, rounded to 38.
    EXPECT_TRUE(drawScaledPixels(canvas.dc(), DeviceRect{1, 0, 5, 1}, source, 2, 1, 2));
    EXPECT_EQ(getPixel(canvas.dc(), 0, 0), White);
    EXPECT_EQ(getPixel(canvas.dc(), 1, 0), rgbColour(0, 0, 0));
    EXPECT_EQ(getPixel(canvas.dc(), 2, 0), rgbColour(50, 25, 13));
    EXPECT_EQ(getPixel(canvas.dc(), 3, 0), rgbColour(150, 75, 38));
    EXPECT_EQ(getPixel(canvas.dc(), 4, 0), rgbColour(200, 100, 50));
    EXPECT_EQ(getPixel(canvas.dc(), 5, 0), White);
    EXPECT_EQ(getPixel(canvas.dc(), 1, 1), White);
}

TEST(Gdi, GdiplusDrawsOnlyWhileStartedAndBlendsItsFarEdges)
{
    MemoryCanvas canvas(4, 2);
    const ColourRef source[2] = {Red, Red};
    const DeviceRect target{0, 0, 4, 1};
    // Before startup the call reports an error and must leave the canvas as it was, which the
    // white picture confirms.
    EXPECT_EQ(gdiplusDrawScaledPixels(canvas.dc(), target, source, 2, 1, 2), GdiplusNotInitialized);
    EXPECT_EQ(canvas.picture(White), (std::vector<std::string>{"####", "####"}));

    GdiplusToken unknown = 0;
    GdiplusStartupInput input;
    input.version = 2;
    // A failed startup does not start anything; the token used for drawing comes from the second
    // call.
    EXPECT_EQ(gdiplusStartup(unknown, input), GdiplusUnsupportedVersion);
    input.version = 1;
    GdiplusToken token = 0;
    ASSERT_EQ(gdiplusStartup(token, input), GdiplusOk);
    EXPECT_NE(token, 0u);
    EXPECT_EQ(gdiplusDrawScaledPixels(canvas.dc(), target, source, 2, 1, 2), GdiplusOk);
    // Samples at 0, 0.5, 1 and 1.5 of the source; past its last pixel it is
    // transparent over the white below.
    EXPECT_EQ(getPixel(canvas.dc(), 0, 0), Red);
    EXPECT_EQ(getPixel(canvas.dc(), 2, 0), Red);
    // At 1.5 half of the weight lies past the last pixel, so red covers the white by half: green
    // and blue become 127.5, rounded to 128. drawScaledPixels holds its edge pixels instead and
    // stays opaque there.
    EXPECT_EQ(getPixel(canvas.dc(), 3, 0), rgbColour(255, 128, 128));
    EXPECT_EQ(getPixel(canvas.dc(), 0, 1), White);
    gdiplusShutdown(token);
    gdiplusShutdown(token); // an unknown token changes nothing
    EXPECT_EQ(gdiplusDrawScaledPixels(canvas.dc(), target, source, 2, 1, 2), GdiplusNotInitialized);
}

TEST(Gdi, APrinterContextIsNoRasterContext)
{
    RecordingPrintDevice printer(std::make_shared<PrintRecording>());
    const GdiObject brush = getStockObject(StockBlackBrush);
    // The printer can be passed where a device context is expected, but it has no pixels, so
    // raster calls reject it at run time: fillRect with an invalid handle error,
    // createCompatibleDc with null.
    EXPECT_FALSE(fillRect(&printer, DeviceRect{0, 0, 1, 1}, brush));
    EXPECT_EQ(getLastWindowError(), WindowErrorInvalidHandle);
    EXPECT_EQ(createCompatibleDc(&printer), nullptr);
}

TEST(Gdi, StockObjectsCannotBeDeleted)
{
    EXPECT_FALSE(deleteObject(getStockObject(StockDcPen)));
    // A number without a stock object gives null, not some default object.
    EXPECT_EQ(getStockObject(3), nullptr);
    EXPECT_NE(getStockObject(StockDcBrush), nullptr);
}

} // namespace
