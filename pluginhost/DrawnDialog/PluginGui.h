#pragma once

#include "Common/Media/Callback.h"
#include "Common/Objects/HeapArray.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"
#include "Core/InputParameters.h"
#include "Dialog/AbstractPluginGui.h"
#include "Dialog/ButtonOrder.h"
#include "Dialog/Clipboard.h"
#include "Dialog/GuiOperationFactory.h"
#include "Dialog/ModalOperation.h"
#include "Dialog/PrintOperation.h"
#include "Dialog/Task.h"
#include "EventDispatcher.h"
#include "EventDispatcherGui.h"
#include "GuiCoreData.h"
#include "GuiDrawer.h"
#include "GuiKeyEvent.h"
#include "GuiTextDrawerImplFactory.h"
#include "PluginGuiRoot.h"
#include "PluginWorkerThread.h"
#include "PluginWorkerThreadContext.h"
#include "Timer.h"
#include "TimerFactory.h"
#include "platform/SystemDialogs.h"
#include "platform/WindowSystem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace ZeroradaRudazazUdozar {

class HelperThreadInvoker;

// The dialog of the plug-in deliverables: it draws its pages itself into
// the plug-in window and runs every step of the mode on its worker thread.
// The window layer delivers paint, mouse, key, focus and size events on the
// window thread; the mode calls the dialog operations from its steps on the
// worker. Every access to the element tree happens under the GUI lock.
class PluginGui : public AbstractPluginGui, public EventDispatcherGui {
public:
    using PaintRequester = SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>>;
    using ModalPump = PaintRequester;

    // On the window thread. The task submitter hands work to the window
    // thread, the paint requester has the window repainted.
    PluginGui(SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
              SecurityApi::HeapObjectPtr<Clipboard> clipboard,
              SecurityApi::HeapObjectPtr<TimerFactory> timerFactory,
              SecurityApi::HeapObjectPtr<GuiTextDrawerImplFactory> textDrawerFactory,
              SecurityApi::HeapObjectPtr<GuiOperationFactory> operationFactory,
              TaskPoster taskSubmitter, PaintRequester paintRequester,
              PluginGuiRoot::InvalidateCallback invalidateCallback);
    ~PluginGui() override;

    // The dispatcher's maker of this dialog.
    static EventDispatcher::GuiMaker maker();
    // The window layer of a host on the browser's window, with this dialog
    // on it; the system dialogs are the desktop's unless others are given.
    static SecurityApi::HeapObjectPtr<EventDispatcher> createEventDispatcher(
        Platform::WindowHandle parentWindow,
        SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
        BrowserCallbacks::HttpGetService httpGet, BrowserCallbacks::HttpPostService httpPost,
        BrowserCallbacks::HttpPostXmlService httpPostXml,
        std::shared_ptr<Platform::SystemDialogs> dialogs = Platform::desktopSystemDialogs());
    // The dialog a dispatcher made with the maker; null for another one.
    static SecurityApi::HeapObjectPtr<PluginGui> of(const EventDispatcher& dispatcher);

    // Of the dialog interface.
    SecurityApi::HeapObjectPtr<HelperThreadInvoker> getHelperThreadInvoker() override;
    void setStandardButtonWidthText(const std::string& text) override;
    void showStatusMessage(const GuiString& status, char animation, int interval) override;
    int getHeight() override;
    int getWidth() override;
    SecurityApi::ByteArray getInputBytes() override;
    std::string getInputText() override;
    int getSelectedIndex() override;
    std::string getSelectedText() override;
    void setClipboardText(const std::string& text) override;
    void copyToClipboard() override;
    std::string selectFileName(const std::string& path, const std::string& allFilesText,
                               const std::string& filterPattern, const std::string& filterText,
                               bool mustExist, const std::string& defaultExtension) override;
    std::string selectCertificate() override;
    void focusButton() override;
    void invokeAction(const GuiButtonCallbackPtr& callback) override;
    void enableButton() override;
    void disableButton() override;
    SecurityApi::HeapObjectPtr<Printer> createPrinter() override;
    void setLogger(SecurityApi::HeapObjectPtr<Logger> logger) override;
    void setExceptionHandler(
        SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>> handler) override;
    void showPage(
        const GuiString& message, int messageIsError, const GuiString& status,
        const Optional<std::string>& statusFontName,
        const Optional<FontAttributes>& statusFontAttributes,
        const Optional<InputField>& inputField, const GuiString& inputText,
        const SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<GuiString>>& comboBoxEntries,
        const Optional<ButtonType>& firstButton, const GuiButtonCallbackPtr& firstButtonCallback,
        const Optional<ButtonType>& secondButton, const GuiButtonCallbackPtr& secondButtonCallback,
        const Optional<ButtonType>& thirdButton, const GuiButtonCallbackPtr& thirdButtonCallback,
        int messageFontKind, int buttonArrangement) override;

    // Window thread.
    void resize(int32_t width, int32_t height) override;
    // The whole tree, whatever the rectangle.
    void paint(int32_t x, int32_t y, int32_t width, int32_t height, GuiDrawer& drawer) override;
    void onMousePressed(int32_t x, int32_t y, int32_t clickCount) override;
    void onMouseReleased(int32_t x, int32_t y, int32_t clickCount) override;
    void onMouseEntered(int32_t x, int32_t y) override;
    void onMouseLeft(int32_t x, int32_t y) override;
    void onMouseMoved(int32_t x, int32_t y) override;
    void onMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void onFocusGained() override;
    void onFocusLost() override;
    void onKey(const GuiKeyEvent& event) override;
    // After every window message and timer tick: a repaint when the tree
    // changed, and the clicked button's action to the worker.
    void afterEvent() override;
    // A press while the window is not fully visible.
    void onHiddenPress() override;
    // Inside a catch block: a BaseException is logged and the error step
    // runs; anything else is rethrown.
    void handleException();
    // The same for an exception the window layer caught.
    void handleException(const SecurityApi::BaseException& exception) override;
    // Without the GUI lock, for the window layer.
    int32_t getWidth() const override { return width_; }
    int32_t getHeight() const override { return height_; }
    SecurityApi::HeapObjectPtr<SecurityApi::Logger> getDispatcherLogger() const override;
    // Requests within 10 ms give one paint.
    void requestRepaint();
    // After every step, on the worker; and on any thread that hands over
    // an action while the worker is idle.
    void processPendingAction();

    // The time-out of an XML POST answer (window thread).
    void startResponseTimeout(int32_t seconds, const GuiButtonCallbackPtr& completion);
    // An answer after the time-out is dropped.
    void completeResponse(const GuiButtonCallbackPtr& completion);
    void stopResponseTimeout();
    // The latest wait ended by its time-out: the worker has its completion
    // and reads the result, which a late answer must leave alone.
    bool hasDroppedResponseWait() const;

    // Worker thread: runs the operation on the window thread and waits.
    void runModalOperation(const SecurityApi::HeapObjectPtr<ModalOperation>& operation);
    // Window thread, from the task queue.
    void startModalOperation();
    void enablePageButtons();
    void disablePageButtons();
    // While a system dialog runs, the window thread keeps handling its
    // messages; this runs after each of them (the window layer's task
    // queue when its window procedure does not run it).
    void setModalPump(ModalPump pump);

    // Window thread: stops the worker, waiting at most 600 ms, and drops
    // the element tree; a worker that goes on goes to the thread finisher
    // with the context.
    void performExit(const SecurityApi::HeapObjectPtr<PluginWorkerThreadContext>& context);
    // At library unload.
    void notifyTermination();

    // Whether the focus is on the dialog's last (first) element in Tab
    // order, so that Tab (Shift+Tab) should leave the dialog to the browser:
    // only while the root has the focus; false without a root.
    bool isFocusOnLastElement();
    bool isFocusOnFirstElement();

    // For the window layer and the tests.
    const SecurityApi::HeapObjectPtr<PluginGuiRoot>& getRoot() const noexcept { return root_; }
    const SecurityApi::HeapObjectPtr<GuiCoreData>& getCoreData() const noexcept
    {
        return coreData_;
    }
    const SecurityApi::HeapObjectPtr<PluginWorkerThread>& getWorker() const noexcept
    {
        return worker_;
    }
    const SecurityApi::HeapObjectPtr<SecurityApi::Mutex>& getGuiLock() const noexcept
    {
        return guiLock_;
    }
    // The worker has finished its last step and none waits.
    bool isWorkerIdle() const;

private:
    void repaintTimerFired();
    void onResponseTimeout();
    void runPrintOperation(SecurityApi::HeapObjectPtr<PrintOperation> operation);
    void modalOperationFinished();
    void enableSecondButton();
    void enableThirdButton();
    void disableSecondButton();
    void disableThirdButton();
    // With the GUI lock held.
    void repaintIfChanged();
    void debug(const std::string& text) const;

    SecurityApi::HeapObjectPtr<InputParameters> inputParameters_;
    SecurityApi::HeapObjectPtr<Clipboard> clipboard_;
    SecurityApi::HeapObjectPtr<TimerFactory> timerFactory_;
    SecurityApi::HeapObjectPtr<GuiTextDrawerImplFactory> textDrawerFactory_;
    SecurityApi::HeapObjectPtr<GuiOperationFactory> operationFactory_;
    TaskPoster taskSubmitter_;
    PaintRequester paintRequester_;
    PluginGuiRoot::InvalidateCallback invalidateCallback_;
    // Written under the GUI lock, read without it.
    std::atomic<int32_t> width_{0};
    std::atomic<int32_t> height_{0};
    int32_t zoomReferenceHeight_ = 0;
    int32_t zoomReferenceWidth_ = 0;
    SecurityApi::HeapObjectPtr<ButtonOrder> buttonOrder_;
    SecurityApi::HeapObjectPtr<GuiCoreData> coreData_;
    SecurityApi::HeapObjectPtr<PluginGuiRoot> root_;
    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> guiLock_;
    GuiButtonCallbackPtr pendingAction_;
    bool workerIdle_ = true;
    SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<GuiString>> comboEntries_;
    GuiButtonCallbackPtr pageButtonActions_[3];
    SecurityApi::HeapObjectPtr<HelperThreadInvoker> helperThreadInvoker_;
    SecurityApi::HeapObjectPtr<PluginWorkerThread> worker_;
    GuiButtonCallbackPtr responseTimeoutAction_;
    SecurityApi::HeapObjectPtr<Timer> responseTimer_;
    SecurityApi::HeapObjectPtr<Timer> repaintTimer_;
    bool repaintPending_ = false;
    bool responseTimedOut_ = false;
    SecurityApi::HeapObjectPtr<ModalOperation> pendingOperation_;
    SecurityApi::HeapObjectPtr<ModalOperation> runningOperation_;
    SecurityApi::HeapObjectPtr<Logger> logger_;
    std::string clipboardText_;
    ModalPump modalPump_;
    // Guarded by guiLock_: the running operation has finished.
    bool modalFinished_ = false;
};

// A decimal number of at least 1, else 0.
int32_t zoomReference(const std::string& text);

} // namespace ZeroradaRudazazUdozar
