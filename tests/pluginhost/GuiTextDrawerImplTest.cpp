/*
 * Checks font selection, width measurement and the drawing of selected text against real window
 * and offscreen contexts. Fonts are selected into the context held by impl_, which also measures,
 * while the glyphs land in offscreen_ through drawer_. The drawing test then counts pixels of an
 * exact colour there. Since the expected faces and sizes depend on the installed fonts, the suite
 * first restricts them to the DejaVu family.
 */
#include "DrawnDialog/GuiTextDrawerImpl.h"
#include "DrawnDialog/FontSpec.h"
#include "DrawnDialog/GuiDrawerImpl.h"
#include "DrawnDialog/OffscreenDrawingContext.h"

#include "Common/Exceptions/SimpleException.h"
#include "platform/Gdi.h"
#include "platform/WindowSystem.h"
#include "support/DejaVuFonts.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// Distinct pure colours, none of them the black background, so a pixel counted for one is never
// counted for another.
constexpr GuiColour Red{255, 0, 0};
constexpr GuiColour Blue{0, 0, 255};
constexpr GuiColour Yellow{255, 255, 0};

class TextDrawing : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    void SetUp() override
    {
        Platform::registerWindowClass(
            Platform::WindowClass{u"zs-text-test", Platform::defaultWindowProcedure, true});
        window_ = makeHeapObject<WinHandle>(Platform::createWindow(u"zs-text-test", u"t",
                                                                   Platform::WindowStylePopup, 100,
                                                                   900, Width, Height, nullptr),
                                            true);
        windowContext_ = makeHeapObject<DrawingContext>(window_, nullptr);
        // The text drawer gets a context of its own on the window, apart from the one the
        // offscreen context is made from, so selecting a font here leaves windowContext_ alone.
        impl_ = makeHeapObject<GuiTextDrawerImpl>(makeHeapObject<DrawingContext>(window_, nullptr));
        offscreen_ = makeHeapObject<OffscreenDrawingContext>(windowContext_, Width, Height);
        drawer_ = makeHeapObject<GuiDrawerImpl>(offscreen_);
    }

    int32_t count(GuiColour colour) const
    {
        int32_t n = 0;
        for (int32_t y = 0; y < Height; ++y) {
            for (int32_t x = 0; x < Width; ++x) {
                // Only exact matches count; a glyph edge blended with its background does not.
                n += Platform::getPixel(offscreen_->get(), x, y) == colour.toColourRef() ? 1 : 0;
            }
        }
        return n;
    }

    static constexpr int32_t Width = 160;
    static constexpr int32_t Height = 30;
    // Members are released in reverse order, so the drawers and contexts let go before the window
    // they were made from.
    HeapObjectPtr<WinHandle> window_;
    HeapObjectPtr<DrawingContext> windowContext_;
    HeapObjectPtr<GuiTextDrawerImpl> impl_;
    HeapObjectPtr<OffscreenDrawingContext> offscreen_;
    HeapObjectPtr<GuiDrawerImpl> drawer_;
};

TEST_F(TextDrawing, AFaceListSelectsTheFirstFaceInstalledUnderExactlyItsName)
{
    struct Case {
        std::string faceNames;
        int32_t kind;
        std::string face;
    };
    // Blanks around a name are ignored and empty entries skipped. The match is case-sensitive, so
    // "dejavu sans" is passed over for the second name. When no name matches, the kind decides: 0
    // gives the proportional face, 1 the fixed-pitch one.
    const Case cases[] = {
        {"No Such Face ; DejaVu Sans Mono", 0, "DejaVu Sans Mono"},
        {"No Such Face", 0, "DejaVu Sans"},
        {"No Such Face", 1, "DejaVu Sans Mono"},
        {"dejavu sans;DejaVu Sans Mono", 0, "DejaVu Sans Mono"},
        {";;", 1, "DejaVu Sans Mono"},
        {"", 0, "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        // The same context serves each case, so a selection also has to replace the font left by
        // the case before.
        DrawingContext& context = *impl_->getDrawingContext();
        selectFontList(context, FontSpec{c.faceNames, c.kind, 20, FontAttributes{}});
        EXPECT_EQ(context.getTextFace(), c.face) << c.faceNames;
        // The size asked for is the height of the cell, ascent plus descent, and not the em size.
        EXPECT_EQ(context.getTextMetrics().ascent + context.getTextMetrics().descent, 20);
    }
}

TEST_F(TextDrawing, AFontOfAnotherKindIsRefused)
{
    try {
        // The tests otherwise use kinds 0 and 1. Kind 2 must throw from the constructor, with the
        // Windows error code in the message, so no Font object comes into being.
        Font font("DejaVu Sans", 2, 16, 0);
        FAIL() << "no exception";
    } catch (const SecurityApi::SimpleException& e) {
        EXPECT_EQ(e.getMessage(), "Error in CreateFont (errorCode=" +
                                      std::to_string(Platform::WindowErrorInvalidParameter) + ")");
    }
}

TEST_F(TextDrawing, TheWeightFollowsTheStrongestAttribute)
{
    // The flags do not add up: the first one set decides. Without any, the weight is 0, which in
    // Windows leaves the choice to the font mapper.
    EXPECT_EQ(fontWeight(FontAttributes{true, true, true}), 700);
    EXPECT_EQ(fontWeight(FontAttributes{false, true, true}), 600);
    EXPECT_EQ(fontWeight(FontAttributes{false, false, true}), 500);
    EXPECT_EQ(fontWeight(FontAttributes{}), 0);
}

TEST_F(TextDrawing, TheWidthIsMeasuredOncePerText)
{
    impl_->ensureFont("DejaVu Sans", 0, 20);
    impl_->ensureFont("DejaVu Sans Mono", 1, 40); // a font is there: nothing changes
    EXPECT_EQ(impl_->getDrawingContext()->getTextFace(), "DejaVu Sans");
    EXPECT_EQ(impl_->getTextWidth(), 0);
    impl_->setText("Hallo");
    const int32_t width = impl_->getTextWidth();
    EXPECT_GT(width, 20);
    // Changes the font directly in the context. The width measured before is kept until the next
    // setText, so whoever changes the font has to set the text again.
    selectFontList(*impl_->getDrawingContext(), FontSpec{"DejaVu Sans", 0, 40, {}});
    EXPECT_EQ(impl_->getTextWidth(), width);
    // Setting an equal text must also drop the kept width; it may not be skipped as unchanged.
    impl_->setText("Hallo");
    EXPECT_GT(impl_->getTextWidth(), width);
}

TEST_F(TextDrawing, OnlyTheSelectedRunHasABackground)
{
    impl_->ensureFont("DejaVu Sans", 0, 20);
    impl_->setText("S\xc3\xa4tze"); // five UTF-16 units
    struct Case {
        int32_t start;
        int32_t end;
        bool text;
        bool selectionText;
        bool background;
    };
    // An empty range draws plain text only, and the full range leaves no plain text. The range 1
    // to 3 covers two of the five units and so needs all three colours. Offsets count UTF-16
    // units, not the six UTF-8 bytes.
    const Case cases[] = {
        {2, 2, true, false, false},
        {0, 5, false, true, true},
        {1, 3, true, true, true},
    };
    for (const Case& c : cases) {
        // Cleared to black each time, or pixels of the previous case would be counted again.
        Platform::fillRect(offscreen_->get(), Platform::DeviceRect{0, 0, Width, Height},
                           Platform::getStockObject(Platform::StockBlackBrush));
        impl_->drawText(3, 4, drawer_, Red, Blue, Yellow, c.start, c.end);
        EXPECT_EQ(count(Red) > 0, c.text) << c.start << "-" << c.end;
        EXPECT_EQ(count(Blue) > 0, c.selectionText) << c.start << "-" << c.end;
        EXPECT_EQ(count(Yellow) > 0, c.background) << c.start << "-" << c.end;
    }
    // The whole selection's background is the text's cell.
    Platform::fillRect(offscreen_->get(), Platform::DeviceRect{0, 0, Width, Height},
                       Platform::getStockObject(Platform::StockBlackBrush));
    // With text and background both yellow, the glyphs vanish into the cell and its whole area can
    // be counted: the text width times the 20-pixel height.
    impl_->drawText(3, 4, drawer_, Red, Yellow, Yellow, 0, 5);
    EXPECT_EQ(count(Yellow), impl_->getTextWidth() * 20);
}

} // namespace
