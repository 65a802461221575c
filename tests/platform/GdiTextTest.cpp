/*
 * Checks how fonts are chosen, measured and drawn, on a white bitmap of 120 by 40 pixels that is
 * made anew for each test. A test selects a font with use(), then either asks for names, metrics
 * and extents or draws text and reads the pixels back. Drawing is judged by the box around its ink
 * or by comparing the whole surface with that of another way to draw the same text. The fonts are
 * limited once for the suite, since the expected names and sizes hold for the DejaVu faces only.
 */
#include "platform/GdiText.h"
#include "platform/Gdi.h"
#include "platform/GdiAnsiText.h"

#include "support/DejaVuFonts.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Platform;

namespace {

constexpr ColourRef White = rgbColour(255, 255, 255);
constexpr ColourRef Black = rgbColour(0, 0, 0);
constexpr ColourRef Yellow = rgbColour(255, 255, 0);

// The height is a cell height if positive and an em height if negative. The pitch decides the face
// when the name is empty or not installed.
FontDescription font(std::u16string face, int32_t height, uint8_t pitch = FontPitchVariable)
{
    FontDescription description;
    description.faceName = std::move(face);
    description.height = height;
    description.pitchAndFamily = pitch;
    description.quality = FontQualityProof;
    return description;
}

class GdiText : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so no font is looked up by these tests before
    // the limit holds.
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    void SetUp() override
    {
        dc_ = createCompatibleDc(nullptr);
        bitmap_ = createCompatibleBitmap(dc_, Width, Height);
        previousBitmap_ = selectObject(dc_, bitmap_);
        fillRect(dc_, DeviceRect{0, 0, Width, Height}, getStockObject(StockWhiteBrush));
        setBackgroundColour(dc_, Yellow);
        // Yellow is set as the background colour but stays unseen until a test switches to the
        // opaque mode.
        dc_->setBackgroundMode(BackgroundTransparent);
    }
    void TearDown() override
    {
        selectObject(dc_, previousBitmap_);
        deleteObject(bitmap_);
        deleteDc(dc_);
    }

    // Selects a new font; the one selected before is deleted.
    void use(const FontDescription& description)
    {
        const GdiObject made = createFont(description);
        // Inside a helper a failed ASSERT leaves only the helper; the calling test goes on with
        // the font it had.
        ASSERT_NE(made, nullptr);
        // Select first, delete afterwards: the old font is free only once the new one has taken
        // its place.
        const GdiObject previous = selectObject(dc_, made);
        deleteObject(previous);
    }

    // The whole surface row by row from the top, so two drawings can be compared with a single ==.
    std::vector<ColourRef> pixels() const
    {
        std::vector<ColourRef> result;
        for (int32_t y = 0; y < Height; ++y) {
            for (int32_t x = 0; x < Width; ++x) {
                result.push_back(getPixel(dc_, x, y));
            }
        }
        return result;
    }

    // The smallest rectangle holding every pixel that is not white.
    DeviceRect inked() const
    {
        // Starts inside out, so that the first inked pixel sets all four sides: a single one at
        // (10,5) gives {10, 5, 11, 6}. With no ink the box stays {120, 40, 0, 0}, whose width is
        // negative.
        DeviceRect box{Width, Height, 0, 0};
        for (int32_t y = 0; y < Height; ++y) {
            for (int32_t x = 0; x < Width; ++x) {
                if (getPixel(dc_, x, y) != White) {
                    box = DeviceRect{std::min(box.left, x), std::min(box.top, y),
                                     std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
                }
            }
        }
        return box;
    }

    static constexpr int32_t Width = 120;
    static constexpr int32_t Height = 40;
    DeviceContext* dc_ = nullptr;
    GdiObject bitmap_ = nullptr;
    GdiObject previousBitmap_ = nullptr;
};

TEST_F(GdiText, TheFaceInUseIsTheFamilyFontconfigChose)
{
    struct Case {
        std::u16string asked;
        uint8_t pitch;
        std::u16string used;
    };
    // An installed name wins over the pitch: DejaVu Sans Mono is found although a variable pitch
    // is asked for.
    const Case cases[] = {
        {u"DejaVu Sans", FontPitchVariable, u"DejaVu Sans"},
        {u"DejaVu Sans Mono", FontPitchVariable, u"DejaVu Sans Mono"},
        {u"dejavu sans", FontPitchVariable, u"DejaVu Sans"}, // the installed spelling
        {u"No Such Face", FontPitchVariable, u"DejaVu Sans"},
        {u"No Such Face", FontPitchFixed, u"DejaVu Sans Mono"},
        {u"", FontPitchVariable, u"DejaVu Sans"},
        {u"", FontPitchFixed, u"DejaVu Sans Mono"},
    };
    for (const Case& c : cases) {
        use(font(c.asked, 16, c.pitch));
        std::u16string face;
        ASSERT_TRUE(getTextFace(dc_, face));
        EXPECT_EQ(face, c.used) << std::string(c.asked.begin(), c.asked.end());
    }
}

TEST_F(GdiText, APositiveHeightIsTheCellAndANegativeOneTheEm)
{
    for (const int32_t height : {1, 7, 13, 20, 31}) {
        use(font(u"DejaVu Sans", height));
        TextMetrics metrics;
        ASSERT_TRUE(getTextMetrics(dc_, metrics));
        // Ascent and descent must fill the cell exactly at small and odd heights too, where
        // rounding both could miss it by one.
        EXPECT_EQ(metrics.ascent + metrics.descent, height);
        EXPECT_EQ(metrics.height, height);
    }
    use(font(u"DejaVu Sans", -20));
    TextMetrics metrics;
    ASSERT_TRUE(getTextMetrics(dc_, metrics));
    // DejaVu Sans: Windows ascent 1901 and descent 483 of 2048 units per
    // em, each scaled to 20 pixels per em and rounded.
    EXPECT_EQ(metrics.ascent, 19);
    // 483 * 20 / 2048 is 4.72 and becomes 5; the ascent is 18.56 and becomes 19. The height is the
    // sum of the rounded values, 24; rounding the sum of 23.28 would give 23.
    EXPECT_EQ(metrics.descent, 5);
    EXPECT_EQ(metrics.height, 24);
    // The part of the cell beyond the em: 24 - 20.
    EXPECT_EQ(metrics.internalLeading, 4);
    EXPECT_EQ(metrics.ascent + metrics.descent, metrics.height);
}

TEST_F(GdiText, WidthsAreSumsOfWholeAdvances)
{
    use(font(u"DejaVu Sans", 20));
    DeviceSize a;
    DeviceSize b;
    DeviceSize both;
    DeviceSize none;
    ASSERT_TRUE(getTextExtentPoint32(dc_, u"W", a));
    ASSERT_TRUE(getTextExtentPoint32(dc_, u"A", b));
    ASSERT_TRUE(getTextExtentPoint32(dc_, u"WA", both)); // a kerned pair elsewhere
    ASSERT_TRUE(getTextExtentPoint32(dc_, u"", none));
    // Text is measured without kerning, so a string can be split anywhere and the widths of its
    // parts still add up.
    EXPECT_EQ(both.cx, a.cx + b.cx);
    EXPECT_EQ(both.cy, 20);
    // Empty text has no width but keeps the height of the cell.
    EXPECT_EQ(none, (DeviceSize{0, 20}));
    use(font(u"", 20, FontPitchFixed));
    DeviceSize narrow;
    DeviceSize wide;
    getTextExtentPoint32(dc_, u"iiii", narrow);
    getTextExtentPoint32(dc_, u"MMMM", wide);
    EXPECT_EQ(narrow.cx, wide.cx);
}

TEST_F(GdiText, TextIsDrawnInsideItsCell)
{
    use(font(u"DejaVu Sans", 20));
    setTextColour(dc_, Black);
    DeviceSize size;
    getTextExtentPoint32(dc_, u"Hg", size);
    ASSERT_TRUE(textOut(dc_, 10, 5, u"Hg"));
    const DeviceRect ink = inked();
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.right, 10 + size.cx);
    EXPECT_LE(ink.bottom, 5 + size.cy);
    // Also catches text that was not drawn at all: the empty box of inked() would pass the four
    // checks above, but its width of -120 fails here.
    EXPECT_GT(ink.right - ink.left, size.cx / 2);

    // An opaque background fills exactly the cell.
    fillRect(dc_, DeviceRect{0, 0, Width, Height}, getStockObject(StockWhiteBrush));
    dc_->setBackgroundMode(BackgroundOpaque);
    textOut(dc_, 10, 5, u"Hg");
    // Equality holds only because the glyphs stay inside the cell, as checked above; ink beyond it
    // would widen the box.
    EXPECT_EQ(inked(), (DeviceRect{10, 5, 10 + size.cx, 5 + size.cy}));
    EXPECT_EQ(getPixel(dc_, 10, 5), Yellow);
}

TEST_F(GdiText, WithUpdateCpEachOutputContinuesWhereTheLastEnded)
{
    use(font(u"DejaVu Sans", 18));
    setTextColour(dc_, Black);
    textOut(dc_, 3, 4, u"Wave");
    const std::vector<ColourRef> whole = pixels();
    DeviceSize size;
    getTextExtentPoint32(dc_, u"Wave", size);

    fillRect(dc_, DeviceRect{0, 0, Width, Height}, getStockObject(StockWhiteBrush));
    // Returns the alignment that was set before, here the default of a fresh context.
    EXPECT_EQ(setTextAlign(dc_, TextAlignUpdateCp), TextAlignNoUpdateCp);
    moveTo(dc_, 3, 4, nullptr);
    // Row 90 lies below the surface of 40 rows, so if the given position were used, the text would
    // be missing from the picture.
    textOut(dc_, 90, 90, u"Wa"); // the position given is not used
    textOut(dc_, 90, 90, u"ve");
    EXPECT_EQ(pixels(), whole);
    DevicePoint position;
    getCurrentPosition(dc_, position);
    // Both parts together move the position by the width of the whole word; the row stays the
    // same.
    EXPECT_EQ(position, (DevicePoint{3 + size.cx, 4}));
}

TEST_F(GdiText, AnsiTextIsMeasuredAndDrawnAsItsUtf16Form)
{
    use(font(u"DejaVu Sans", 18));
    setTextColour(dc_, Black);
    textOut(dc_, 3, 4, u"\u00c4rger \u20ac5");
    const std::vector<ColourRef> wide = pixels();
    DeviceSize wideSize;
    getTextExtentPoint32(dc_, u"\u00c4rger \u20ac5", wideSize);

    // Without clearing, the wide text drawn before would still be there and the comparison would
    // prove nothing.
    fillRect(dc_, DeviceRect{0, 0, Width, Height}, getStockObject(StockWhiteBrush));
    // Windows-1252: C4 is the A with diaeresis, 80 the euro sign.
    EXPECT_TRUE(textOutA(dc_, 3, 4,
                         "\xc4rger \x80"
                         "5"));
    EXPECT_EQ(pixels(), wide);
    DeviceSize ansiSize;
    // The literal is split before the 5 because a hex escape takes all hex digits that follow:
    // \x805 would be one escape, not the euro sign and a digit.
    EXPECT_TRUE(getTextExtentPoint32A(dc_,
                                      "\xc4rger \x80"
                                      "5",
                                      ansiSize));
    EXPECT_EQ(ansiSize, wideSize);
}

TEST_F(GdiText, TwoThreadsMeasureAtOnce)
{
    // One font handle is shared by both threads, while each thread has a context of its own.
    const GdiObject made = createFont(font(u"DejaVu Sans", 15));
    auto measure = [made](int32_t& total) {
        DeviceContext* dc = createCompatibleDc(nullptr);
        selectObject(dc, made);
        for (int i = 0; i < 200; ++i) {
            DeviceSize size;
            // Single characters from 'A' to 'r', 50 of them, gone through four times, so both
            // threads ask for the same glyphs at about the same time.
            const std::u16string text(1, static_cast<char16_t>(u'A' + i % 50));
            getTextExtentPoint32(dc, text, size);
            total += size.cx;
        }
        // The font has to be out of both contexts before the last line can delete it.
        selectObject(dc, getStockObject(StockSystemFont));
        deleteDc(dc);
    };
    int32_t first = 0;
    int32_t second = 0;
    // std::thread copies its arguments, so std::ref is needed to reach second. Each thread adds to
    // its own total, and second is read only after join, so no lock is needed.
    std::thread other(measure, std::ref(second));
    measure(first);
    other.join();
    EXPECT_EQ(first, second);
    EXPECT_GT(first, 0);
    EXPECT_TRUE(deleteObject(made));
}

} // namespace
