/*
 * Checks the text drawer of a dialog: how it takes faces and sizes from the dialog's parameters,
 * derives line metrics, keeps a selection and picks its colours. drawer() builds the chain the
 * tests need, from parameters through the core data to an implementation with its own window
 * context. Results are read from the drawer itself or, for the font really in use, from that
 * context. The last test draws into an offscreen context and counts pixels.
 */
#include "DrawnDialog/GuiTextDrawer.h"
#include "DrawnDialog/GuiColourMap.h"
#include "DrawnDialog/GuiCoreData.h"
#include "DrawnDialog/GuiDrawer.h"
#include "DrawnDialog/GuiDrawerImpl.h"
#include "DrawnDialog/GuiTextDrawerImpl.h"
#include "DrawnDialog/OffscreenDrawingContext.h"

#include "Core/InputParameters.h"
#include "platform/Gdi.h"
#include "platform/WindowSystem.h"
#include "support/DejaVuFonts.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

class TextDrawer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    void SetUp() override
    {
        Platform::registerWindowClass(
            Platform::WindowClass{u"zs-text-drawer", Platform::defaultWindowProcedure, true});
        window_ = makeHeapObject<WinHandle>(Platform::createWindow(u"zs-text-drawer", u"t",
                                                                   Platform::WindowStylePopup, 500,
                                                                   900, 100, 40, nullptr),
                                            true);
    }

    // A drawer of the dialog whose parameters are given.
    HeapObjectPtr<GuiTextDrawer> drawer(const std::string& fontName = "DejaVu Sans Mono",
                                        const std::string& fontSize = "20")
    {
        auto parameters = makeHeapObject<InputParameters>();
        // The two face lists are separate parameters. By default both name the same face, so a
        // test that must tell them apart passes another fontName.
        parameters->set("GuiFontName", fontName);
        parameters->set("GuiFixedFontName", "DejaVu Sans Mono");
        parameters->set("FontSize", fontSize);
        auto core = makeHeapObject<GuiCoreData>(parameters);
        auto impl =
            makeHeapObject<GuiTextDrawerImpl>(makeHeapObject<DrawingContext>(window_, nullptr));
        return makeHeapObject<GuiTextDrawer>(core, impl);
    }

    std::string face(const HeapObjectPtr<GuiTextDrawer>& d) const
    {
        // Asks the context for the selected face, which shows a fallback or a stale font that the
        // requested name would hide.
        return d->getImpl()->getDrawingContext()->getTextFace();
    }

    HeapObjectPtr<WinHandle> window_;
};

TEST_F(TextDrawer, LineMetricsFollowTheCellOfTheFont)
{
    const HeapObjectPtr<GuiTextDrawer> d = drawer();
    // The box is the line plus a margin above and below: 20 + 2 * 3 = 26.
    EXPECT_EQ(d->getLineHeight(), 20);
    EXPECT_EQ(d->getHalfLineHeight(), 10);
    EXPECT_EQ(d->getTextMargin(), 3);
    EXPECT_EQ(d->getBoxHeight(), 26);
    EXPECT_EQ(face(d), "DejaVu Sans Mono");

    // The smallest cell: half of 1 would round down to 0, but half line and margin are held to at
    // least 1, so the box is 1 + 2 * 1 = 3.
    d->setFont(FontSpec{"DejaVu Sans", 0, 1, {}});
    EXPECT_EQ(d->getLineHeight(), 1);
    EXPECT_EQ(d->getHalfLineHeight(), 1);
    EXPECT_EQ(d->getTextMargin(), 1);
    EXPECT_EQ(d->getBoxHeight(), 3);
}

TEST_F(TextDrawer, AnEmptyTextIsZeroWideAndAnyOtherAtLeastOne)
{
    const HeapObjectPtr<GuiTextDrawer> d = drawer();
    d->setText("");
    EXPECT_EQ(d->getTextWidth(), 0);
    d->setText(" ");
    EXPECT_GE(d->getTextWidth(), 1);
    d->setText("Ok");
    // DejaVu Sans Mono: a 20-pixel cell is 17 pixels per em, an advance
    // 1233 of its 2048 units per em.
    EXPECT_EQ(d->getTextWidth(), 2 * 10);
}

TEST_F(TextDrawer, ASelectionIsOrderedAndClearedByANewText)
{
    const HeapObjectPtr<GuiTextDrawer> d = drawer();
    d->setText("Auswahl");
    // The ends may come in either order, as when a selection is dragged backwards; they are stored
    // as 3 and 7.
    d->setSelection(7, 3);
    EXPECT_EQ(d->getSelectionStart(), 3);
    EXPECT_EQ(d->getSelectionEnd(), 7);
    // Even an equal text clears the selection. Both ends at -1 mean that there is none, as 0 is a
    // valid position.
    d->setText("Auswahl");
    EXPECT_EQ(d->getSelectionStart(), -1);
    EXPECT_EQ(d->getSelectionEnd(), -1);
}

TEST_F(TextDrawer, FontKindsTakeTheDialogsFaceLists)
{
    // The dialog font must differ from the fixed-pitch one here, or switching the kind would show
    // no change of face.
    const HeapObjectPtr<GuiTextDrawer> d = drawer("DejaVu Sans");
    d->setFontKind(1, 14);
    EXPECT_EQ(face(d), "DejaVu Sans Mono");
    d->setFontKind(0, 14);
    EXPECT_EQ(face(d), "DejaVu Sans");
    // The second argument is the cell height in pixels, and it replaces the 20 from the
    // parameters.
    EXPECT_EQ(d->getImpl()->getDrawingContext()->getTextMetrics().height, 14);
}

TEST_F(TextDrawer, AZoomAfterAMeasurementUsesTheDialogFontName)
{
    const HeapObjectPtr<GuiTextDrawer> d = drawer("DejaVu Sans Mono");
    d->setFont(FontSpec{"DejaVu Sans", 0, 20, FontAttributes{true, false, false}});
    EXPECT_EQ(face(d), "DejaVu Sans");
    d->setText("Zoom");
    // A new size keeps the attributes, hence the weight of 700 below, but takes the face from
    // GuiFontName again. A face given through setFont is lost, so a caller who wants it has to set
    // it once more.
    d->setFontSize(30);
    EXPECT_EQ(face(d), "DejaVu Sans Mono");
    EXPECT_EQ(d->getLineHeight(), 30);
    EXPECT_EQ(d->getImpl()->getDrawingContext()->getTextMetrics().weight, 700);
}

TEST_F(TextDrawer, AnExplicitColourDrawsTheWholeTextWithoutSelection)
{
    const HeapObjectPtr<GuiTextDrawer> d = drawer();
    auto target = makeHeapObject<DrawingContext>(window_, nullptr);
    auto offscreen = makeHeapObject<OffscreenDrawingContext>(target, 100, 40);
    auto gui = makeHeapObject<GuiDrawer>(makeHeapObject<GuiDrawerImpl>(offscreen));
    // The drawer's origin moves to pixel (2, 3), so text drawn at (0, 0) has its cell's upper left
    // corner there.
    gui->translate(2, 3);
    d->setText("Wahl");
    d->setSelection(0, 4);
    auto count = [&](Platform::ColourRef colour) {
        int32_t n = 0;
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 0; x < 100; ++x) {
                n += Platform::getPixel(offscreen->get(), x, y) == colour ? 1 : 0;
            }
        }
        return n;
    };
    // The parameters set no colours, so this is the selection background the dialog uses without
    // any.
    const Platform::ColourRef selection = GuiColour{166, 201, 255}.toColourRef();
    d->drawText(0, 0, *gui, GuiColourId::Text);
    // The selection background fills the cell where no glyph inks it.
    const int32_t cell = d->getTextWidth() * 20;
    // The four characters make a cell of 40 by 20, 800 pixels. The glyphs ink some of them, but
    // less than half.
    EXPECT_GT(count(selection), cell / 2);
    EXPECT_LT(count(selection), cell);
    // The cell starts exactly at the translated origin: its corner is filled, the pixel to the
    // left is not.
    EXPECT_EQ(Platform::getPixel(offscreen->get(), 2, 3), selection);
    EXPECT_NE(Platform::getPixel(offscreen->get(), 1, 3), selection);

    Platform::fillRect(offscreen->get(), Platform::DeviceRect{0, 0, 100, 40},
                       Platform::getStockObject(Platform::StockBlackBrush));
    // The selection from 0 to 4 is still set. A colour passed directly overrides it, so neither
    // its background nor its text colour may appear.
    d->drawText(0, 0, *gui, Optional<GuiColour>(GuiColour{255, 0, 0}));
    EXPECT_EQ(count(selection), 0);
    EXPECT_GT(count(GuiColour{255, 0, 0}.toColourRef()), 0);
}

} // namespace
