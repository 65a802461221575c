/*
 * Checks the handle object around a window: who destroys the window, how its procedure is replaced
 * and put back, and how properties and the instance are reached. Most tests let the handle go at
 * the end of an inner scope and then ask the platform what is left of the window. Two further
 * tests cover where a drawing context gets its device from, a given printer or a window.
 */
#include "WinHandle.h"
#include "DrawingContext.h"

#include "Common/Exceptions/SimpleException.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "support/RecordingPrintDevice.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::makeHeapObject;

namespace {

// Mostly needed for its address, which the tests expect back as the original procedure.
intptr_t plainProcedure(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                        intptr_t lParam)
{
    return Platform::defaultWindowProcedure(window, message, wParam, lParam);
}

// The tests send message 0x400, which the default procedure answers with 0, so a 7 shows that this
// procedure was reached.
intptr_t replacement(Platform::WindowHandle, uint32_t, uintptr_t, intptr_t)
{
    return 7;
}

// Wide and narrow windows use separate class names, because the flag belongs to the class and not
// to the single window. The caller owns the returned window.
Platform::WindowHandle newWindow(bool unicode)
{
    const std::u16string cls = unicode ? u"zs-winhandle-wide" : u"zs-winhandle-narrow";
    Platform::registerWindowClass(Platform::WindowClass{cls, plainProcedure, unicode});
    return Platform::createWindow(cls, u"t", 0, 0, 0, 10, 10, nullptr);
}

TEST(WinHandle, AnOwningHandleDestroysItsWindowAndOtherHandlesDoNot)
{
    const Platform::WindowHandle owned = newWindow(true);
    const Platform::WindowHandle borrowed = newWindow(false);
    {
        auto a = makeHeapObject<WinHandle>(owned, true);
        auto b = makeHeapObject<WinHandle>(borrowed, false);
        EXPECT_TRUE(a->isUnicode());
        EXPECT_FALSE(b->isUnicode());
    }
    EXPECT_FALSE(Platform::isWindow(owned));
    EXPECT_TRUE(Platform::isWindow(borrowed));
    // The borrowing handle left this window alone, so the test has to destroy it.
    Platform::destroyWindow(borrowed);
}

TEST(WinHandle, TheOriginalProcedureIsPutBackOnRelease)
{
    const Platform::WindowHandle window = newWindow(true);
    {
        auto handle = makeHeapObject<WinHandle>(window, false);
        handle->subclass(replacement);
        handle->subclass(replacement); // the first original is kept
        EXPECT_EQ(handle->getPreviousProcedure(), &plainProcedure);
        EXPECT_EQ(Platform::sendMessage(window, 0x400, 0, 0), 7);
    }
    // The handle did not own the window, so it lives on and answers through its original procedure
    // again.
    EXPECT_EQ(Platform::sendMessage(window, 0x400, 0, 0), 0);
    Platform::destroyWindow(window);
}

TEST(DrawingContext, APrinterContextIsUsedAsGivenAndDrawsTransparently)
{
    auto recording = std::make_shared<Platform::PrintRecording>();
    Platform::RecordingPrintDevice device(recording);
    {
        auto context = makeHeapObject<DrawingContext>(nullptr, &device);
        EXPECT_EQ(context->get(), &device);
    }
    // The recording is shared and outlives the context. Its single entry shows that the context
    // sets the transparent background and sends the printer nothing else, not even when it goes.
    EXPECT_EQ(recording->callsCopy(),
              std::vector<std::string>{"setBackgroundMode " +
                                       std::to_string(Platform::BackgroundTransparent)});
}

TEST(DrawingContext, AClosedWindowGivesNoContext)
{
    const Platform::WindowHandle window = newWindow(true);
    Platform::destroyWindow(window);
    auto handle = makeHeapObject<WinHandle>(window, false);
    try {
        // Without a given device the context asks the window for one, which fails here because the
        // window is already destroyed.
        makeHeapObject<DrawingContext>(handle, nullptr);
        FAIL() << "no exception";
    } catch (const SecurityApi::SimpleException& e) {
        EXPECT_EQ(e.getMessage(), "Error in GetDC (errorCode=" +
                                      std::to_string(Platform::WindowErrorInvalidHandle) + ")");
    }
}

} // namespace

namespace {

// Only the address is used, as the instance a window class is registered with.
int moduleInstance;

TEST(WinHandle, PropertiesTakeUtf8NamesOnWideWindowsAndAnsiNamesOnNarrowOnes)
{
    struct Case {
        bool unicode;
        std::string name;
        std::u16string platformName;
    };
    // The same platform name is reached by two encodings: ü is C3 BC in UTF-8 for a wide window
    // and the single byte FC for a narrow one.
    for (const Case& c : {Case{true, "ZantrelSign_instance", u"ZantrelSign_instance"},
                          Case{true, "Gr\xC3\xBC\xC3\x9F", u"Gr\u00FC\u00DF"},
                          Case{false, "Gr\xFC\xDF", u"Gr\u00FC\u00DF"}}) {
        const Platform::WindowHandle window = newWindow(c.unicode);
        // An owning handle, so each round cleans up its window.
        auto handle = makeHeapObject<WinHandle>(window, true);
        int value = 0;
        EXPECT_TRUE(handle->setProperty(c.name, &value));
        EXPECT_EQ(Platform::getWindowProperty(window, c.platformName), &value);
        EXPECT_EQ(handle->removeProperty(c.name), &value);
        EXPECT_EQ(Platform::getWindowProperty(window, c.platformName), nullptr);
        // The first removal hands back the stored pointer; a second one finds nothing and gives
        // null.
        EXPECT_EQ(handle->removeProperty(c.name), nullptr);
    }
}

TEST(WinHandle, APropertyOfAGoneWindowFailsCleanly)
{
    const Platform::WindowHandle window = newWindow(true);
    auto handle = makeHeapObject<WinHandle>(window, false);
    // The handle still refers to the window after it is gone. Its calls must then answer with
    // false or null, not with an exception.
    Platform::destroyWindow(window);
    int value = 0;
    EXPECT_FALSE(handle->setProperty("p", &value));
    EXPECT_EQ(Platform::getLastWindowError(), Platform::WindowErrorInvalidHandle);
    EXPECT_EQ(handle->removeProperty("p"), nullptr);
    EXPECT_EQ(handle->getInstance(), nullptr);
}

TEST(WinHandle, TheInstanceIsTheOneTheWindowWasCreatedFor)
{
    // The fourth field of the class is the instance that the handle is expected to report.
    Platform::registerWindowClass(
        Platform::WindowClass{u"zs-winhandle-instance", plainProcedure, true, &moduleInstance});
    auto handle = makeHeapObject<WinHandle>(
        Platform::createWindow(u"zs-winhandle-instance", u"", 0, 0, 0, 1, 1, nullptr), true);
    EXPECT_EQ(handle->getInstance(), &moduleInstance);
}

TEST(WinHandle, SetWindowProcKeepsTheOriginalForTheChainAndTheRelease)
{
    const Platform::WindowHandle window = newWindow(true);
    {
        auto handle = makeHeapObject<WinHandle>(window, false);
        handle->setWindowProc(replacement);
        EXPECT_EQ(handle->getPreviousProcedure(), &plainProcedure);
        handle->setWindowProc(replacement); // never chains to itself
        EXPECT_EQ(handle->getPreviousProcedure(), &plainProcedure);
        EXPECT_EQ(Platform::sendMessage(window, 0x400, 0, 0), 7);
        // The kept procedure can be called directly, past the replacement: the default answers the
        // erase message with 1, where the replacement would give 7.
        EXPECT_EQ(Platform::callWindowProcedure(handle->getPreviousProcedure(), window,
                                                Platform::MessageEraseBackground, 0, 0),
                  1);
    }
    // Compares the procedure itself, not just an answer, to show that the release restored it.
    EXPECT_EQ(Platform::getWindowProcedure(window), &plainProcedure);
    Platform::destroyWindow(window);
}

} // namespace
