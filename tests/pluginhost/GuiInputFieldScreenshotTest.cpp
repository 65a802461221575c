/*
 * Paints three input fields into a window and compares the window with a stored picture: one with
 * a selection and caret, one masked, one showing its placeholder. Font, size and positions are
 * fixed, and the tree is painted offscreen and copied over in one step before the comparison.
 * State that would change the pixels, such as the caret's blink phase, is checked first.
 */
#include "DrawnDialog/GuiBox.h"
#include "DrawnDialog/GuiDrawer.h"
#include "DrawnDialog/GuiDrawerImpl.h"
#include "DrawnDialog/GuiInputField.h"
#include "DrawnDialog/GuiTextDrawerImplFactory.h"
#include "DrawnDialog/OffscreenDrawingContext.h"
#include "ReferenceScreenshot.h"
#include "WindowThreadRig.h"

#include "Core/InputParameters.h"
#include "Dialog/Clipboard.h"
#include "platform/WindowSystem.h"
#include "support/DejaVuFonts.h"
#include "support/ScriptedSystemDialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

class InputFieldScreenshot : public ::testing::Test {
protected:
    // Limits the fonts once for the whole suite, so that the text does not depend on what the
    // machine has installed.
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }
};

TEST_F(InputFieldScreenshot, ASelectionWithItsCaretAMaskedPinAndAPlaceholderEqualTheReference)
{
    constexpr int32_t Width = 240;
    constexpr int32_t Height = 110;
    // Declared first and so destroyed last, after the elements whose timers come from its factory.
    ZsTest::WindowThreadRig rig;
    Platform::registerWindowClass(
        Platform::WindowClass{u"zs-input-reference", Platform::defaultWindowProcedure, true});
    auto window = makeHeapObject<WinHandle>(Platform::createWindow(u"zs-input-reference", u"i",
                                                                   Platform::WindowStylePopup, 320,
                                                                   560, Width, Height, nullptr),
                                            true);
    Platform::showWindow(window->get(), Platform::ShowShow);
    Platform::bringWindowToTop(window->get());

    auto parameters = makeHeapObject<InputParameters>();
    parameters->set("GuiFontName", "DejaVu Sans");
    parameters->set("FontSize", "16");
    auto core = makeHeapObject<GuiCoreData>(
        parameters, makeHeapObject<GuiTextDrawerImplFactory>(window),
        makeHeapObject<Clipboard>(window, std::make_shared<Platform::ScriptedSystemDialogs>()),
        rig.timerFactory());
    auto root = makeHeapObject<GuiBox>(core);
    root->setBounds(0, 0, Width, Height);
    root->setColour(GuiColourId::Background);

    // A plain text with "Sign" selected from the keyboard; the caret blinks
    // at the selection's end.
    auto plain = GuiInputField::create(GuiElementRef(root));
    // The height follows from the font, so the fields below are placed relative to it.
    const int32_t boxHeight = plain->getContent()->getBoxHeight();
    plain->setBounds(10, 10, 220, boxHeight);
    plain->getContent()->setText("Zantrel-Sign \xc3\xa4"
                                 "ndern");
    plain->setFocused(true);
    // Eight steps pass the eight characters of "Zantrel-", so the selection starts at the S.
    for (int32_t i = 0; i < 8; ++i) {
        plain->handleKey(GuiKeyEvent{GuiKeyCode::Right, ""});
    }
    plain->handleKey(GuiKeyEvent{GuiKeyCode::CtrlShiftRight, ""});
    // In the dark phase of its blinking the caret would be missing from the picture, so the test
    // stops here instead of reporting a confusing difference.
    ASSERT_TRUE(plain->getContent()->isCaretVisible());

    // A PIN of four digits, not focused.
    auto pin = GuiInputField::create(GuiElementRef(root));
    pin->getContent()->setMasked(true);
    pin->getContent()->setText("4711");
    pin->setBounds(10, 20 + boxHeight, 120, boxHeight);

    // An empty field with its placeholder.
    auto empty = GuiInputField::create(GuiElementRef(root));
    empty->getContent()->setPlaceholder("PIN eingeben", GuiColour{120, 120, 150});
    // The fields are stacked with gaps of 10 pixels: 10, 20 + h and 30 + 2h for a box height of h.
    empty->setBounds(10, 30 + 2 * boxHeight, 160, boxHeight);

    {
        // The contexts are released at the end of this block, before the window is captured.
        auto target = makeHeapObject<DrawingContext>(window, nullptr);
        auto offscreen = makeHeapObject<OffscreenDrawingContext>(target, Width, Height);
        auto drawer = makeHeapObject<GuiDrawer>(makeHeapObject<GuiDrawerImpl>(offscreen));
        drawer->setCoreData(core);
        root->paintTree(*drawer);
        offscreen->copyToTarget();
    }
    ZsTest::expectScreenshotMatches(window->get(), "input-field.png");
}

} // namespace
