/*
 * Draws dialog elements into real windows and compares a screenshot of each window with a
 * reference image. A test first calls scene, which builds the window, the core data and the root
 * box. It then adds elements to the root or to a further tree, brings them into the state to be
 * shown and ends with compareWith, which paints the root first and the further trees over it. The
 * ASSERT checks before the comparison stop a test whose elements did not reach the wanted state.
 */
#include "DrawnDialog/GuiBox.h"
#include "DrawnDialog/GuiButton.h"
#include "DrawnDialog/GuiComboBox.h"
#include "DrawnDialog/GuiCoreData.h"
#include "DrawnDialog/GuiDrawer.h"
#include "DrawnDialog/GuiDrawerImpl.h"
#include "DrawnDialog/GuiScrollableText.h"
#include "DrawnDialog/GuiTextDrawerImplFactory.h"
#include "DrawnDialog/OffscreenDrawingContext.h"
#include "DrawnDialog/PngImage.h"

#include "Core/InputParameters.h"
#include "DrawnFixture.h"
#include "ReferenceScreenshot.h"
#include "platform/WindowSystem.h"
#include "support/DejaVuFonts.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// A window of its own per scene, its core data over the DejaVu faces and
// the given plug-in parameters, and a root box filling it.
class ElementScreenshot : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    // Has to run before a test touches core_ or root_, since both are null until then. The size
    // given here is also that of the root box and of the bitmap compareWith paints into.
    void scene(int32_t width, int32_t height,
               const std::vector<std::pair<std::string, std::string>>& given = {})
    {
        width_ = width;
        height_ = height;
        // The result is not looked at: a later scene in the same process registers the same class
        // name again.
        Platform::registerWindowClass(
            Platform::WindowClass{u"zs-element-shot", Platform::defaultWindowProcedure, true});
        window_ = makeHeapObject<WinHandle>(Platform::createWindow(u"zs-element-shot", u"s",
                                                                   Platform::WindowStylePopup, 300,
                                                                   400, width, height, nullptr),
                                            true);
        // The window was created without the visible style, so it has to be shown, and it is
        // raised above other windows before its picture is taken.
        Platform::showWindow(window_->get(), Platform::ShowShow);
        Platform::bringWindowToTop(window_->get());
        auto parameters = makeHeapObject<InputParameters>();
        for (const auto& [name, value] : given) {
            parameters->set(name, value);
        }
        parameters->set("GuiFontName", "DejaVu Sans");
        parameters->set("GuiFixedFontName", "DejaVu Sans Mono");
        parameters->set("FontSize", "14");
        core_ = makeHeapObject<GuiCoreData>(parameters,
                                            makeHeapObject<GuiTextDrawerImplFactory>(window_));
        root_ = makeHeapObject<GuiBox>(core_);
        root_->setBounds(0, 0, width, height);
    }

    // Paints the tree through an offscreen bitmap into the window and
    // compares the window's screenshot with the reference of that name.
    void compareWith(const std::string& name)
    {
        {
            // The block ends before the screenshot, so drawer, bitmap and window context are let
            // go by the time the window is captured.
            auto target = makeHeapObject<DrawingContext>(window_, nullptr);
            auto offscreen = makeHeapObject<OffscreenDrawingContext>(target, width_, height_);
            auto drawer = makeHeapObject<GuiDrawer>(makeHeapObject<GuiDrawerImpl>(offscreen));
            drawer->setCoreData(core_);
            root_->paintTree(*drawer);
            for (const HeapObjectPtr<GuiBox>& tree : otherTrees_) {
                tree->paintTree(*drawer);
            }
            // Up to here the painting went into the bitmap; without this copy the window would
            // show none of it.
            offscreen->copyToTarget();
        }
        ZsTest::expectScreenshotMatches(window_->get(), name);
    }

    int32_t width_ = 0;
    int32_t height_ = 0;
    HeapObjectPtr<WinHandle> window_;
    HeapObjectPtr<GuiCoreData> core_;
    HeapObjectPtr<GuiBox> root_;
    // Painted after the root in this order, so a later tree covers an earlier one.
    std::vector<HeapObjectPtr<GuiBox>> otherTrees_;
};

TEST_F(ElementScreenshot, ButtonsPlainPressedDefaultDisabledAndShaped)
{
    // Part images of the sign button: a blue face whose top left pixel is
    // transparent.
    std::vector<ZsTest::ZipEntry> parts;
    // The three parts are 5, 6 and 5 pixels wide and all 22 high. With an empty prefix the first
    // entry is named LeftSignButtonPart.png.
    parts.push_back(
        ZsTest::buttonPart("", "Left", "Sign", ZsTest::pngFile(5, 22, 40, 60, 160, true)));
    parts.push_back(ZsTest::buttonPart("", "Middle", "Sign", ZsTest::pngFile(6, 22, 60, 90, 200)));
    parts.push_back(ZsTest::buttonPart("", "Right", "Sign", ZsTest::pngFile(5, 22, 40, 60, 160)));
    scene(400, 44, {{"PluginGui", ZsTest::lookArchive(parts)}});
    root_->setFocused(true);
    int32_t x = 8;
    std::vector<HeapObjectPtr<GuiButton>> buttons;
    // The pressed button sits in a tree of its own, painted over the
    // first: a held button asks its container for the focus and the
    // default look, which the default button shows here.
    const HeapObjectPtr<GuiBox> pressedHolder = makeHeapObject<GuiBox>(core_);
    pressedHolder->setStyle(-1);
    pressedHolder->setBounds(0, 0, 400, 44);
    otherTrees_.push_back(pressedHolder);
    // The order gives the indexes used below: 0 Ok, 1 Cancel, 2 Next, 3 Back, 4 Sign.
    for (const ButtonType type : {ButtonType::Ok, ButtonType::Cancel, ButtonType::Next,
                                  ButtonType::Back, ButtonType::Sign}) {
        const HeapObjectPtr<GuiButton> button = GuiButton::create(
            GuiElementRef(type == ButtonType::Cancel ? pressedHolder.get() : root_.get()));
        button->setButtonType(type);
        button->setBounds(x, 10, button->getPreferredWidth(), button->getPreferredHeight());
        x += button->getWidth() + 12;
        buttons.push_back(button);
    }
    buttons[1]->setPressed(true);
    buttons[2]->takeFocus(true);
    buttons[3]->setDisabled(true);
    ASSERT_TRUE(buttons[2]->getDefaultFlag());
    compareWith("buttons.png");
}

TEST_F(ElementScreenshot, AScrollableTextWithItsBar)
{
    scene(240, 90);
    const HeapObjectPtr<GuiScrollableText> text = GuiScrollableText::create(GuiElementRef(root_));
    text->setBounds(6, 6, 228, 78);
    // The literal is split after \xbc because the next letter, f, is a hexadecimal digit and would
    // otherwise be read as part of the escape.
    text->setText("Bitte pr\xc3\xbc"
                  "fen Sie die Auftragsdaten. Mit \"Signieren\" wird der Auftrag "
                  "unterschrieben und an die Bank gesendet.\nBetrag: 1.234,56 \xe2\x82\xac\n"
                  "Empf\xc3\xa4nger: Erika Mustermann");
    ASSERT_FALSE(text->getScrollBar().getHiddenFlag());
    // A delta of 120 is one wheel notch towards the user, so the picture shows the text after that
    // step.
    text->mouseWheel(0, 0, 120);
    compareWith("scrollabletext.png");
}

TEST_F(ElementScreenshot, AnOpenComboBoxWithBothBarsAndTheCorner)
{
    scene(200, 170);
    const HeapObjectPtr<GuiComboBox> combo = GuiComboBox::create(GuiElementRef(root_));
    auto entries = makeHeapObject<SecurityApi::HeapArray<GuiString>>();
    for (int32_t i = 1; i <= 8; ++i) {
        // Eight rows, each with a text such as "DE02 1203 0000 0000 201 Giro", have to be too many
        // and too wide for the list, or one of the two bars would stay hidden.
        entries->add(GuiString("DE02 1203 0000 0000 20" + std::to_string(i) + " Giro"));
    }
    combo->setEntries(entries);
    combo->setBounds(10, 136, 120, combo->getPreferredHeight());
    // The drop area starts at 10 and is 126 plus the field's height tall, so it ends at 136 plus
    // that height, exactly at the lower edge of the field.
    combo->setDropArea(10, 10, 120, 126 + combo->getPreferredHeight());
    combo->select(2);
    root_->mousePressed(20, 140, 1);
    ASSERT_TRUE(combo->isOpen());
    ASSERT_FALSE(combo->getList().getVerticalBar().getHiddenFlag());
    ASSERT_FALSE(combo->getList().getHorizontalBar().getHiddenFlag());
    // The point lies in the drop area above the field, so the picture is taken with the mouse over
    // the open list.
    root_->mouseMoved(30, 60);
    compareWith("combobox.png");
}

} // namespace
