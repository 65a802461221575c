#include "DrawnDialog/GuiColourMap.h"
#include "DrawnDialog/GuiCoreData.h"
#include "DrawnDialog/GuiDrawer.h"
#include "DrawnDialog/GuiDrawerImpl.h"
#include "DrawnDialog/GuiTextDrawerImpl.h"
#include "DrawnDialog/OffscreenDrawingContext.h"
#include "DrawnDialog/PngImage.h"

#include "platform/WindowSystem.h"
#include "support/DejaVuFonts.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// With ZS_REWRITE_REFERENCES=1 in the environment of a test run, the
// screenshots become the new references instead of being compared.
bool rewriting()
{
    const char* value = std::getenv("ZS_REWRITE_REFERENCES");
    return value != nullptr && std::string(value) == "1";
}

std::filesystem::path referencePath(const std::string& name)
{
    return std::filesystem::path(ZS_DRAWN_TEST_DATA) / "references" / name;
}

HeapObjectPtr<PngImage> decodeFile(const std::filesystem::path& path)
{
    return PngImage::decode(ByteArray(ZsTest::readTestFile(path)));
}

HeapObjectPtr<PngImage> solid(int32_t width, int32_t height, unsigned char r, unsigned char g,
                              unsigned char b, unsigned char a)
{
    ByteArray pixels(static_cast<uint32_t>(width * height * 4), 0);
    for (int32_t i = 0; i < width * height; ++i) {
        pixels.get()[4 * i] = r;
        pixels.get()[4 * i + 1] = g;
        pixels.get()[4 * i + 2] = b;
        pixels.get()[4 * i + 3] = a;
    }
    return makeHeapObject<PngImage>(width, height, pixels);
}

class ScreenshotReference : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }
};

// A text drawer of the window with a font and a text.
HeapObjectPtr<GuiTextDrawerImpl> textOf(const HeapObjectPtr<WinHandle>& window,
                                        const std::string& faces, int32_t kind, int32_t height,
                                        const std::string& text)
{
    auto impl = makeHeapObject<GuiTextDrawerImpl>(makeHeapObject<DrawingContext>(window, nullptr));
    impl->ensureFont(faces, kind, height);
    impl->setText(text);
    return impl;
}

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
    Platform::showWindow(window->get(), Platform::ShowShow);
    Platform::bringWindowToTop(window->get());

    auto core = makeHeapObject<GuiCoreData>(nullptr);
    {
        auto target = makeHeapObject<DrawingContext>(window, nullptr);
        auto offscreen = makeHeapObject<OffscreenDrawingContext>(target, Width, Height);
        auto impl = makeHeapObject<GuiDrawerImpl>(offscreen);
        auto drawer = makeHeapObject<GuiDrawer>(impl);
        drawer->setCoreData(core);

        drawer->fillRect(0, 0, Width, Height, GuiColourId::Background);
        drawer->drawRaisedInset(6, 6, 90, 26, GuiColourId::ButtonFace, GuiColourId::DarkEdge,
                                GuiColourId::BrightEdge);
        drawer->drawSunkenInset(104, 6, 110, 26, GuiColourId::FieldBackground,
                                GuiColourId::DarkEdge, GuiColourId::BrightEdge);
        drawer->drawArrow(GuiDrawer::Direction::Up, 190, 40, 9, 6, GuiColourId::DarkEdge);
        drawer->drawArrow(GuiDrawer::Direction::Down, 204, 40, 9, 6, GuiColourId::DarkEdge);

        // Labels in both font kinds, and a text with a selection.
        textOf(window, "DejaVu Sans", 0, 16, "Zantrel-Sign")
            ->drawText(12, 11, impl, core->getColour(GuiColourId::ButtonText),
                       core->getColour(GuiColourId::SelectionText),
                       core->getColour(GuiColourId::SelectionBackground), -1, -1);
        textOf(window, "", 1, 14, "0123 ABC")
            ->drawText(110, 12, impl, core->getColour(GuiColourId::FieldText),
                       core->getColour(GuiColourId::SelectionText),
                       core->getColour(GuiColourId::SelectionBackground), -1, -1);
        textOf(window, "DejaVu Sans", 0, 18, "Auswahl \xc3\xa4ndern")
            ->drawText(8, 40, impl, core->getColour(GuiColourId::Text),
                       core->getColour(GuiColourId::SelectionText),
                       core->getColour(GuiColourId::SelectionBackground), 2, 9);

        // A composed button: left part, three middle parts, right part,
        // at zoom 1 and 1.5, over the background behind it.
        auto button = solid(3, 14, 40, 60, 160, 255);
        ASSERT_TRUE(button->appendRight(
            decodeFile(std::filesystem::path(ZS_DRAWN_TEST_DATA) / "rgba-9x9.png"), 3));
        ASSERT_TRUE(button->appendRight(solid(3, 12, 40, 60, 160, 128), 1));
        drawer->drawImage(button, 8, 70, 1.0, GuiColourId::Background);
        drawer->drawImage(button, 60, 70, 1.5, GuiColourId::Background);

        drawer->pushClip(140, 70, 30, 20);
        drawer->drawFrame(130, 64, 60, 40, GuiColourId::DarkEdge);
        drawer->fillRect(150, 80, 60, 40, GuiColourId::SelectionBackground);
        drawer->popClip();
        drawer->drawFrame(180, 96, 30, 26, GuiColourId::Disabled);
        offscreen->copyToTarget();
    }

    ZsTest::TempDir dir;
    const std::filesystem::path shot = dir.path() / "dialog.png";
    ASSERT_TRUE(Platform::saveWindowScreenshot(window->get(), shot.string()));
    const std::filesystem::path reference = referencePath("dialog.png");
    if (rewriting()) {
        std::filesystem::copy_file(shot, reference,
                                   std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "reference written: " << reference;
    }
    const HeapObjectPtr<PngImage> actual = decodeFile(shot);
    const HeapObjectPtr<PngImage> expected = decodeFile(reference);
    ASSERT_EQ(actual->getWidth(), expected->getWidth());
    ASSERT_EQ(actual->getHeight(), expected->getHeight());
    int32_t differing = 0;
    for (uint32_t i = 0; i < actual->getPixels().size(); i += 4) {
        differing += std::equal(actual->getPixels().get() + i, actual->getPixels().get() + i + 4,
                                expected->getPixels().get() + i)
                         ? 0
                         : 1;
    }
    EXPECT_EQ(differing, 0) << "pixels differ from " << reference;
}

} // namespace
