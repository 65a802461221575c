/*
 * Checks who owns the window behind the system dialogs and what the factory's clipboard puts on
 * the system clipboard. Without a host the factory creates a hidden service window and destroys it
 * when it goes, whereas a window passed in is used as it is. The show command and the message
 * queue outlive a single factory, so the tests restore or empty them for those that follow.
 */
#include "Dialog/GuiOperationFactory.h"

#include "Dialog/Clipboard.h"
#include "support/ScriptedSystemDialogs.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::makeHeapObject;
using namespace std::literals;

namespace {

class OperationFactory : public ::testing::Test {
protected:
    void TearDown() override
    {
        Platform::WindowMessage message;
        // Removes what is left in the queue. Otherwise a quit message from a closed service window
        // could turn up in the next test.
        while (Platform::peekMessage(message, true)) {
        }
    }

    std::shared_ptr<Platform::ScriptedSystemDialogs> dialogs =
        std::make_shared<Platform::ScriptedSystemDialogs>();
};

TEST_F(OperationFactory, TheServiceWindowIsAHiddenPopupOwnedByTheFactory)
{
    // Declared outside the block, so that the window can still be checked after the factory is
    // gone.
    Platform::WindowHandle window = nullptr;
    {
        auto factory = makeHeapObject<GuiOperationFactory>(dialogs);
        window = factory->getOwner()->get();
        ASSERT_TRUE(Platform::isWindow(window));
        EXPECT_FALSE(factory->isOwnerVisible());
        EXPECT_TRUE(factory->getOwner()->owns());
        EXPECT_TRUE(factory->getOwner()->isUnicode());
        EXPECT_EQ(Platform::getWindowText(window), u"Zantrel-Sign");
        EXPECT_EQ(Platform::getWindowStyle(window), Platform::WindowStylePopup);
        EXPECT_FALSE(Platform::isWindowVisible(window));

        // A second factory gets a window of its own.
        auto second = makeHeapObject<GuiOperationFactory>(dialogs);
        EXPECT_NE(second->getOwner()->get(), window);
    }
    EXPECT_FALSE(Platform::isWindow(window));
}

TEST_F(OperationFactory, TheShowCommandIsKeptForTheProcess)
{
    // The value belongs to the process and not to a factory, so it is put back at the end of the
    // test.
    const int32_t before = getShowCommand();
    setShowCommand(Platform::ShowShow);
    EXPECT_EQ(getShowCommand(), Platform::ShowShow);
    // Shown once with it, and hidden again at once.
    auto factory = makeHeapObject<GuiOperationFactory>(dialogs);
    EXPECT_FALSE(Platform::isWindowVisible(factory->getOwner()->get()));
    setShowCommand(before);
}

TEST_F(OperationFactory, ClosingTheServiceWindowDestroysItAndEndsTheMessageLoop)
{
    auto factory = makeHeapObject<GuiOperationFactory>(dialogs);
    const Platform::WindowHandle window = factory->getOwner()->get();
    // The message is handled before the call returns, so the window is already gone on the next
    // line although the factory still holds its handle.
    Platform::sendMessage(window, Platform::MessageClose, 0, 0);
    EXPECT_FALSE(Platform::isWindow(window));
    Platform::WindowMessage message;
    // Closing also leaves a quit message with exit code 0 in the queue, which is what ends a
    // running message loop.
    ASSERT_TRUE(Platform::peekMessage(message, true));
    EXPECT_EQ(message.message, Platform::MessageQuit);
    EXPECT_EQ(message.wParam, 0u);
}

TEST_F(OperationFactory, AHostWindowIsUsedAsAVisibleOwnerWithoutANewWindow)
{
    Platform::registerWindowClass(Platform::WindowClass{u"zs-host", nullptr, true});
    const Platform::WindowHandle host =
        Platform::createWindow(u"zs-host", u"host", 0, 0, 0, 100, 100, nullptr);
    // Remembered to show that taking over a host window does not change the window order.
    const Platform::WindowHandle topBefore = Platform::getTopWindow();
    {
        auto factory =
            makeHeapObject<GuiOperationFactory>(makeHeapObject<WinHandle>(host, false), dialogs);
        EXPECT_TRUE(factory->isOwnerVisible());
        EXPECT_EQ(factory->getOwner()->get(), host);
        EXPECT_EQ(Platform::getTopWindow(), topBefore);
    }
    EXPECT_TRUE(Platform::isWindow(host));
    Platform::destroyWindow(host);
}

TEST_F(OperationFactory, TheClipboardGetsTextWithCrLfAndAZeroByte)
{
    auto factory = makeHeapObject<GuiOperationFactory>(dialogs);
    // copyText writes the single-byte text format, unlike setText, which writes Unicode.
    factory->createClipboard()->copyText("Line 1\nLine 2\r\nLine 3");
    ASSERT_TRUE(dialogs->clipboard());
    EXPECT_EQ(dialogs->clipboard()->first, Platform::ClipboardFormatText);
    // A lone LF becomes CR LF, while an existing CR LF is not doubled. The s suffix makes the
    // closing zero part of the comparison.
    EXPECT_EQ(dialogs->clipboard()->second, "Line 1\r\nLine 2\r\nLine 3\0"s);

    factory->createClipboard()->copyText("");
    // Empty text still puts a block on the clipboard, made up of the terminating zero alone, and
    // so replaces the earlier text.
    EXPECT_EQ(dialogs->clipboard()->second, "\0"s);
}

TEST_F(OperationFactory, AClipboardHeldByAnotherProgramStaysAsItIs)
{
    auto factory = makeHeapObject<GuiOperationFactory>(dialogs);
    factory->createClipboard()->copyText("first");
    dialogs->setClipboardBusy(true);
    // A busy clipboard is no error for the caller. The copy is skipped and the earlier content
    // stays.
    EXPECT_NO_THROW(factory->createClipboard()->copyText("second"));
    EXPECT_EQ(dialogs->clipboard()->second, "first\0"s);
}

} // namespace
