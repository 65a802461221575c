/*
 * Creates the clipboard, file choice, certificate choice and print objects, which share one owner
 * window and one set of system dialogs. Without a window from the host, the constructor registers
 * a window class and creates a service window that ends up hidden. The ownerVisible_ flag records
 * which case applies and is passed to the two selection operations, where the file choice uses it
 * to decide whether it has to go through the foreground first. The show command is program-wide
 * state and has to be stored before the first service window is created to have an effect on it.
 */
#include "Dialog/GuiOperationFactory.h"

#include "Dialog/Clipboard.h"
#include "Dialog/FileNameSelectionOperation.h"
#include "Dialog/PrintOperation.h"
#include "Dialog/WinCertSelectionOperation.h"

#include <atomic>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

// Set once by the program's entry.
std::atomic<int32_t> showCommand{0};

// Closing runs in two steps: the close message destroys the window, the destruction brings the
// destroy message, and that one posts the quit message that ends the thread's message loop. A
// window destroyed directly takes the second step alone. Other messages keep their default
// handling.
intptr_t serviceWindowProcedure(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam)
{
    switch (message) {
    case Platform::MessageClose:
        Platform::destroyWindow(window);
        return 0;
    case Platform::MessageDestroy:
        Platform::postQuitMessage(0);
        return 0;
    default:
        return Platform::defaultWindowProcedure(window, message, wParam, lParam);
    }
}

// Registers the class, creates the popup window and returns it wrapped in a WinHandle. The
// registration result is not looked at, since a repeated registration is expected.
SecurityApi::HeapObjectPtr<WinHandle> createServiceWindow()
{
    Platform::WindowClass windowClass;
    windowClass.name = GuiOperationFactory::ServiceWindowClass;
    windowClass.procedure = serviceWindowProcedure;
    windowClass.unicode = true;
    // A second factory finds the class registered already.
    Platform::registerWindowClass(windowClass);

    const Platform::WindowHandle window = Platform::createWindow(
        GuiOperationFactory::ServiceWindowClass, GuiOperationFactory::ServiceWindowTitle,
        Platform::WindowStylePopup, Platform::WindowUseDefault, Platform::WindowUseDefault,
        Platform::WindowUseDefault, Platform::WindowUseDefault, nullptr);
    // Wrapped before the window is shown, so the handle object already exists while the show calls
    // run.
    auto handle = SecurityApi::makeHeapObject<WinHandle>(window, true);
    // The order matters: the window is first shown with the program's show command and then
    // hidden, so it ends hidden whatever the command was.
    Platform::showWindow(window, getShowCommand());
    Platform::showWindow(window, Platform::ShowHide);
    return handle;
}

} // namespace

// The value is atomic, so it may be stored and read from different threads. A service window that
// already exists is not affected.
void setShowCommand(int32_t command)
{
    showCommand.store(command);
}

int32_t getShowCommand()
{
    return showCommand.load();
}

// Delegates to the next constructor, so the default factory also creates the service window.
GuiOperationFactory::GuiOperationFactory() : GuiOperationFactory(Platform::desktopSystemDialogs())
{
}

// The window is created while the members are initialised, in the calling thread; an exception
// from there means that no factory comes into being. ownerVisible_ is false because the service
// window is hidden again by then.
GuiOperationFactory::GuiOperationFactory(std::shared_ptr<Platform::SystemDialogs> dialogs)
    : owner_(createServiceWindow()), ownerVisible_(false), dialogs_(std::move(dialogs))
{
}

// Takes over the given window without checking or showing it; that it is visible is the caller's
// promise, which the file choice relies on when it skips the foreground step.
GuiOperationFactory::GuiOperationFactory(SecurityApi::HeapObjectPtr<WinHandle> window,
                                         std::shared_ptr<Platform::SystemDialogs> dialogs)
    : owner_(std::move(window)), ownerVisible_(true), dialogs_(std::move(dialogs))
{
}

GuiOperationFactory::~GuiOperationFactory() = default;

// The clipboard gets no visibility flag: it needs only the owner window and the dialogs.
SecurityApi::HeapObjectPtr<Clipboard> GuiOperationFactory::createClipboard() const
{
    return SecurityApi::makeHeapObject<Clipboard>(owner_, dialogs_);
}

// The operation keeps its own copy of the request, so the caller may change or drop the request
// afterwards.
SecurityApi::HeapObjectPtr<FileNameSelectionOperation>
GuiOperationFactory::createFileNameSelectionOperation(const FileNameSelectionRequest& request) const
{
    return SecurityApi::makeHeapObject<FileNameSelectionOperation>(request, owner_, ownerVisible_,
                                                                   dialogs_);
}

// The logger is moved into the new operation; the factory keeps none of its own.
SecurityApi::HeapObjectPtr<WinCertSelectionOperation>
GuiOperationFactory::createCertificateSelectionOperation(
    SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger) const
{
    return SecurityApi::makeHeapObject<WinCertSelectionOperation>(std::move(logger), owner_,
                                                                  ownerVisible_, dialogs_);
}

SecurityApi::HeapObjectPtr<PrintOperation> GuiOperationFactory::createPrintOperation() const
{
    return SecurityApi::makeHeapObject<PrintOperation>(owner_, dialogs_);
}

} // namespace ZeroradaRudazazUdozar
