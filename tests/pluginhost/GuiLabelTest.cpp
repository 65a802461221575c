/*
 * Checks the measuring and painting of labels and boxes by drawing a small element tree into a
 * memory bitmap and counting pixels of exact colours. The fixture builds a window, core data with
 * a 16-pixel dialog font and a root box that covers the canvas. A test adds children to that root,
 * calls paint() and compares counts with areas worked out by hand. Because the root fills its
 * background first, a later paint replaces the earlier picture.
 */
#include "DrawnDialog/GuiLabel.h"
#include "DrawnDialog/GuiBox.h"
#include "DrawnDialog/GuiDrawer.h"
#include "DrawnDialog/GuiDrawerImpl.h"
#include "DrawnDialog/GuiTextDrawerImplFactory.h"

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

// A dialog's core data on a window, a root box and a memory canvas that
// paints go to.
class Labels : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    void SetUp() override
    {
        // The class has to be registered before a window of it can be created, and the window has
        // to exist before the text drawer factory that is built on it.
        Platform::registerWindowClass(
            Platform::WindowClass{u"zs-labels", Platform::defaultWindowProcedure, true});
        window_ = makeHeapObject<WinHandle>(Platform::createWindow(u"zs-labels", u"l",
                                                                   Platform::WindowStylePopup, 0,
                                                                   900, Width, Height, nullptr),
                                            true);
        auto parameters = makeHeapObject<InputParameters>();
        parameters->set("GuiFontName", "DejaVu Sans");
        parameters->set("GuiFixedFontName", "DejaVu Sans Mono");
        parameters->set("FontSize", "16");
        core_ = makeHeapObject<GuiCoreData>(parameters,
                                            makeHeapObject<GuiTextDrawerImplFactory>(window_));
        root_ = makeHeapObject<GuiBox>(core_);
        root_->setBounds(0, 0, Width, Height);
        root_->setColour(GuiColourId::FieldBackground);

        dc_ = Platform::createCompatibleDc(nullptr);
        bitmap_ = Platform::createCompatibleBitmap(dc_, Width, Height);
        previous_ = Platform::selectObject(dc_, bitmap_);
    }

    void TearDown() override
    {
        // The previous bitmap goes back into the device context first, since GDI does not delete
        // one that is still selected.
        Platform::selectObject(dc_, previous_);
        Platform::deleteObject(bitmap_);
        Platform::deleteDc(dc_);
    }

    void paint()
    {
        GuiDrawer drawer(
            makeHeapObject<GuiDrawerImpl>(makeHeapObject<DrawingContext>(nullptr, dc_)));
        drawer.setCoreData(core_);
        root_->paintTree(drawer);
    }

    // The id is turned into a colour through the core data, as the dialog's own colours are.
    // Blended edge pixels of smoothed text do not match and are not counted.
    int32_t count(int32_t colourId) const
    {
        const Platform::ColourRef colour = core_->getColour(colourId).toColourRef();
        int32_t n = 0;
        for (int32_t y = 0; y < Height; ++y) {
            for (int32_t x = 0; x < Width; ++x) {
                n += Platform::getPixel(dc_, x, y) == colour ? 1 : 0;
            }
        }
        return n;
    }

    // The label becomes a child of the root and is painted with it. Its bounds are fixed at 100 by
    // 30 whatever the text, which gives the 3000 pixels the background test expects.
    HeapObjectPtr<GuiLabel> label(const std::string& text)
    {
        const HeapObjectPtr<GuiLabel> made = GuiLabel::create(GuiElementRef(root_));
        made->setText(text);
        made->setBounds(2, 2, 100, 30);
        return made;
    }

    static constexpr int32_t Width = 120;
    static constexpr int32_t Height = 40;
    HeapObjectPtr<WinHandle> window_;
    HeapObjectPtr<GuiCoreData> core_;
    HeapObjectPtr<GuiBox> root_;
    Platform::DeviceContext* dc_ = nullptr;
    Platform::GdiObject bitmap_ = nullptr;
    Platform::GdiObject previous_ = nullptr;
};

TEST_F(Labels, ThePreferredSizeIsTheTextWithItsIndentAndABox)
{
    const HeapObjectPtr<GuiLabel> empty = label("");
    empty->setIndent(4);
    // With no text the indent of 4 is the whole width. A dot has to add at least one pixel, hence
    // 5, and a label without an indent is exactly as wide as its text.
    EXPECT_EQ(empty->getPreferredWidth(), 4);
    const HeapObjectPtr<GuiLabel> dot = label(".");
    dot->setIndent(4);
    EXPECT_GE(dot->getPreferredWidth(), 5);
    const HeapObjectPtr<GuiLabel> word = label("Signature");
    const int32_t preferred = word->getPreferredWidth();
    EXPECT_EQ(preferred, word->getTextDrawer().getTextWidth());
    EXPECT_GT(preferred, 40);
    // A 16-pixel cell: a text margin of 2 above and below.
    EXPECT_EQ(word->getPreferredHeight(), 16 + 2 * 2);
}

TEST_F(Labels, TheTextColourGivesWayToDisabledWhenTheLabelIsDisabledOrOutCaptured)
{
    // Each row sets one reason for the disabled look, or none, and names the text colour that must
    // result.
    struct Case {
        bool disabled;
        bool otherHoldsCapture;
        int32_t colour;
    };
    for (const Case& c :
         {Case{false, false, GuiColourId::Text}, Case{true, false, GuiColourId::Disabled},
          Case{false, true, GuiColourId::Disabled}}) {
        // The root lives through the whole loop; without this the label of the previous row would
        // be painted and counted too.
        root_->removeAllChildren();
        // Full blocks: pixels of the text colour itself.
        const HeapObjectPtr<GuiLabel> text = label("\xe2\x96\x88\xe2\x96\x88");
        const HeapObjectPtr<GuiBox> other = GuiBox::create(GuiElementRef(root_));
        text->setDisabled(c.disabled);
        // The capture is given to a sibling, so the label is shut out from the mouse without being
        // disabled itself. The flag switches the capture on or off.
        root_->setMouseCapture(GuiElementRef(other), c.otherHoldsCapture);
        paint();
        // The colour that does not apply must be missing altogether, so a label drawn partly in
        // both would fail.
        const int32_t unused =
            c.colour == GuiColourId::Text ? GuiColourId::Disabled : GuiColourId::Text;
        EXPECT_GT(count(c.colour), 10) << c.disabled << c.otherHoldsCapture;
        EXPECT_EQ(count(unused), 0) << c.disabled << c.otherHoldsCapture;
    }
}

TEST_F(Labels, ABackgroundIsFilledOnlyWhenItHasAColour)
{
    const HeapObjectPtr<GuiLabel> plain = label("");
    paint();
    // A label without a background colour lets the root show through, so the count is the full
    // canvas, 120 * 40 = 4800. Once it has a colour it covers its bounds.
    EXPECT_EQ(count(GuiColourId::FieldBackground), Width * Height);
    plain->setBackgroundColour(GuiColourId::SelectionBackground);
    paint();
    EXPECT_EQ(count(GuiColourId::SelectionBackground), 100 * 30);
}

TEST_F(Labels, AZoomChangeRebuildsTheFontFromTheDialogFont)
{
    const HeapObjectPtr<GuiLabel> text = label("Zoom");
    FontAttributes bold;
    bold.bold = true;
    text->setFont(FontSpec{"DejaVu Sans Mono", 1, 20, bold});
    EXPECT_EQ(text->getTextDrawer().getLineHeight(), 20);
    EXPECT_EQ(text->getTextDrawer().getImpl()->getDrawingContext()->getTextFace(),
              "DejaVu Sans Mono");
    text->getPreferredWidth();
    // The zoom starts again from the dialog font and not from the font set above: the face returns
    // to DejaVu Sans and the height is 16 * 1.5 = 24, not 20 * 1.5 = 30. The bold attribute
    // survives, hence the weight of 700.
    text->setZoomFactor(1.5);
    const HeapObjectPtr<DrawingContext>& context =
        text->getTextDrawer().getImpl()->getDrawingContext();
    EXPECT_EQ(context->getTextFace(), "DejaVu Sans");
    EXPECT_EQ(context->getTextMetrics().ascent + context->getTextMetrics().descent, 24);
    EXPECT_EQ(context->getTextMetrics().weight, 700);
    // A font asked for later is scaled by the zoom.
    text->setFont(FontSpec{"DejaVu Sans", 0, 10, {}});
    // The requested 10 pixels become 10 * 1.5 = 15, so callers give unzoomed sizes.
    EXPECT_EQ(text->getTextDrawer().getLineHeight(), 15);
}

TEST_F(Labels, BoxesFillOrDrawTheirEdgesInsideTheirBounds)
{
    // The expected counts are for a box of 10 by 6. Its one-pixel edge has 2 * 10 + 2 * 4 = 28
    // pixels and leaves 8 * 4 = 32 inside. Raised draws 15 of the 28 dark, a full row and a column
    // less the shared corner; Sunken draws the other 13. Style 7 matches none of the named styles
    // and paints nothing.
    struct Case {
        int32_t style;
        int32_t fillPixels;
        int32_t darkPixels;
    };
    for (const Case& c : {Case{GuiBox::Filled, 10 * 6, 0}, Case{GuiBox::Raised, 8 * 4, 10 + 5},
                          Case{GuiBox::Sunken, 8 * 4, 9 + 4}, Case{7, 0, 0}}) {
        root_->removeAllChildren();
        const HeapObjectPtr<GuiBox> box = GuiBox::create(GuiElementRef(root_));
        box->setColour(GuiColourId::SelectionBackground);
        box->setStyle(c.style);
        box->setBounds(20, 10, 10, 6);
        paint();
        EXPECT_EQ(count(GuiColourId::SelectionBackground), c.fillPixels) << c.style;
        EXPECT_EQ(count(GuiColourId::DarkEdge), c.darkPixels) << c.style;
    }
}

} // namespace
