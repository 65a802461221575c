/*
 * Paints a small dialog and compares the window with a stored picture. In-memory PNG files go into
 * a zip, whose base64 text becomes a look parameter; the core data built on it supplies the
 * elements, the text drawer and the button composer alike. Elements and direct drawer calls all
 * paint into one offscreen context, which is copied to the window only at the end, and the
 * comparison follows once the contexts are gone. Fonts are restricted before the tests run,
 * because the comparison allows no differing pixel.
 */
#include "DrawnDialog/GuiBox.h"
#include "DrawnDialog/GuiColourMap.h"
#include "DrawnDialog/GuiCoreData.h"
#include "DrawnDialog/GuiDrawer.h"
#include "DrawnDialog/GuiDrawerImpl.h"
#include "DrawnDialog/GuiLabel.h"
#include "DrawnDialog/GuiTextDrawer.h"
#include "DrawnDialog/GuiTextDrawerImplFactory.h"
#include "DrawnDialog/OffscreenDrawingContext.h"
#include "DrawnDialog/PngImage.h"

#include "Core/InputParameters.h"
#include "Core/Tools.h"
#include "ReferenceScreenshot.h"
#include "platform/WindowSystem.h"
#include "support/DejaVuFonts.h"
#include "support/TestPaths.h"
#include "support/ZipMaker.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// A PNG file of width x height pixels of one colour.
std::string pngOf(int32_t width, int32_t height, unsigned char r, unsigned char g, unsigned char b,
                  unsigned char a)
{
    std::vector<unsigned char> rgba;
    rgba.reserve(static_cast<size_t>(width * height * 4));
    for (int32_t i = 0; i < width * height; ++i) {
        rgba.push_back(r);
        rgba.push_back(g);
        rgba.push_back(b);
        rgba.push_back(a);
    }
    // A zeroed struct with its version set is what libpng's simplified API requires before a
    // write.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer given, this first call only stores the needed byte count in size; the second
    // call writes the file into a string of that length. A row stride of 0 means rows packed
    // without gaps, as the loop above filled them.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::string file(size, '\0');
    png_image_write_to_memory(&image, file.data(), &size, 0, rgba.data(), 0, nullptr);
    file.resize(size);
    return file;
}

// Look parameters with the three part images of a plain button.
HeapObjectPtr<InputParameters> withButtonParts()
{
    static const std::string left = "LeftButtonPart.png";
    static const std::string middle = "MiddleButtonPart.png";
    static const std::string right = "RightButtonPart.png";
    std::vector<ZsTest::ZipEntry> entries;
    entries.reserve(3);
    // The outer parts differ in height and opacity: the left one is 14 high and opaque, the right
    // one 12 high with alpha 128, about half transparent. So composing has to cope with unequal
    // parts and with blending.
    entries.emplace_back(left, pngOf(3, 14, 40, 60, 160, 255));
    entries.emplace_back(
        middle, ZsTest::readTestFile(std::filesystem::path(ZS_DRAWN_TEST_DATA) / "rgba-9x9.png"));
    entries.emplace_back(right, pngOf(3, 12, 40, 60, 160, 128));
    const std::string zip = ZsTest::makeZip(entries);
    auto parameters = makeHeapObject<InputParameters>();
    parameters->set("PluginGui", base64Encode(zip));
    return parameters;
}

class ScreenshotReference : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }
};

TEST_F(ScreenshotReference, APaintedDialogEqualsItsReference)
{
    constexpr int32_t Width = 220;
    constexpr int32_t Height = 130;
    Platform::registerWindowClass(
        Platform::WindowClass{u"zs-reference", Platform::defaultWindowProcedure, true});
    auto window = makeHeapObject<WinHandle>(Platform::createWindow(u"zs-reference", u"r",
                                                                   Platform::WindowStylePopup, 300,
                                                                   400, Width, Height, nullptr),
                                            true);
    // The comparison reads the window's pixels, so the window must be visible and not covered by
    // another.
    Platform::showWindow(window->get(), Platform::ShowShow);
    Platform::bringWindowToTop(window->get());

    auto core = makeHeapObject<GuiCoreData>(withButtonParts(),
                                            makeHeapObject<GuiTextDrawerImplFactory>(window));
    // Stops here if the look parameters report an error, rather than failing later on pixels.
    ASSERT_FALSE(core->getGuiParameters()->getErrorText());

    // The tree: a raised box with a label in the dialog font, a sunken box
    // with a label in the fixed font, a disabled label and a frame of
    // arrows.
    auto root = makeHeapObject<GuiBox>(core);
    root->setBounds(0, 0, Width, Height);
    auto raised = GuiBox::create(GuiElementRef(root));
    raised->setStyle(GuiBox::Raised);
    raised->setColour(GuiColourId::ButtonFace);
    raised->setBounds(6, 6, 104, 26);
    auto caption = GuiLabel::create(GuiElementRef(raised));
    caption->setText("Zantrel-Sign");
    caption->setIndent(6);
    caption->setTextColour(GuiColourId::ButtonText);
    caption->setBounds(0, 0, 104, 26);
    auto sunken = GuiBox::create(GuiElementRef(root));
    sunken->setStyle(GuiBox::Sunken);
    sunken->setColour(GuiColourId::FieldBackground);
    sunken->setBounds(114, 6, 100, 26);
    auto fixed = GuiLabel::create(GuiElementRef(sunken));
    fixed->getTextDrawer().setFontKind(1, 14);
    fixed->setText("0123 ABC");
    fixed->setIndent(5);
    fixed->setTextColour(GuiColourId::FieldText);
    fixed->setBounds(1, 3, 98, 22);
    auto disabled = GuiLabel::create(GuiElementRef(root));
    disabled->setText("gesperrt");
    disabled->setBackgroundColour(GuiColourId::ScrollTrack);
    disabled->setDisabled(true);
    // The size is asked for after the text is set, since the preferred width depends on it.
    disabled->setBounds(140, 100, disabled->getPreferredWidth(), disabled->getPreferredHeight());

    {
        auto target = makeHeapObject<DrawingContext>(window, nullptr);
        auto offscreen = makeHeapObject<OffscreenDrawingContext>(target, Width, Height);
        auto drawer = makeHeapObject<GuiDrawer>(makeHeapObject<GuiDrawerImpl>(offscreen));
        drawer->setCoreData(core);
        // The tree goes first; the arrows, the text and the button below are drawn over its
        // result.
        root->paintTree(*drawer);

        drawer->drawArrow(GuiDrawer::Direction::Up, 190, 40, 9, 6, GuiColourId::DarkEdge);
        drawer->drawArrow(GuiDrawer::Direction::Down, 204, 40, 9, 6, GuiColourId::DarkEdge);

        // A text with a selection.
        GuiTextDrawer selected(core, core->createTextDrawerImpl());
        selected.setFontSize(18);
        // The two escaped bytes are one character in UTF-8, so byte and character positions differ
        // from there on.
        selected.setText("Auswahl \xc3\xa4ndern");
        selected.setSelection(9, 2);
        selected.drawText(8, 40, *drawer, GuiColourId::Text);

        // A composed button at zoom 1 and 1.5, over the background behind
        // it.
        const ComposedButtonImage button =
            core->getButtonImageComposer()->compose(ButtonType::Ok, false, false, 27);
        ASSERT_TRUE(button.image);
        drawer->drawImage(button.image, 8, 70, 1.0, GuiColourId::Background);
        drawer->drawImage(button.image, 60, 70, 1.5, GuiColourId::Background);

        // The clip spans x 140 to 170 and y 70 to 90, while both shapes reach far past it. Of the
        // frame only parts of its top and left edges remain, and of the fill the 20 x 10 pixels
        // from (150, 80).
        drawer->pushClip(140, 70, 30, 20);
        drawer->drawFrame(145, 75, 60, 40, GuiColourId::DarkEdge);
        drawer->fillRect(150, 80, 60, 40, GuiColourId::SelectionBackground);
        drawer->popClip();
        offscreen->copyToTarget();
    }

    ZsTest::expectScreenshotMatches(window->get(), "dialog.png");
}

} // namespace
