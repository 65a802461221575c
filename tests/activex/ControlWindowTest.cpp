/*
 * Drives the control through its OLE interfaces in a small page window and checks which keys it
 * keeps and which it leaves to the browser. The fixture first writes settings that name a trace
 * file, then creates the control and gives it a client site. A test loads the page's parameters,
 * activates the control in place and then sends keys, either straight to TranslateAccelerator or
 * through the input queue. What the run did is read from the trace file or from the dialog behind
 * the control. Parameters have to be loaded before the activation, because an activation without
 * them leaves the plugin deactivated.
 */
#include "CExplorerChipcardPluginCtrl.h"
#include "ControlContainer.h"

#include "Common/Threads/MutexLock.h"
#include "DrawnDialog/PluginGuiRoot.h"

#include "platform/ComRuntime.h"
#include "platform/WindowSystem.h"

#include "EndToEndSupport.h"

#include "support/DejaVuFonts.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Com;
using namespace ZeroradaRudazazUdozar;

namespace {

intptr_t pageProcedure(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                       intptr_t lParam)
{
    return Platform::defaultWindowProcedure(window, message, wParam, lParam);
}

Platform::WindowHandle pageWindow()
{
    // The static initialiser registers the class on the first call and keeps the answer, so later
    // tests in the same process create their windows without registering the name again.
    static const bool registered = [] {
        Platform::WindowClass windowClass;
        windowClass.name = u"ZsTestBrowserPage";
        windowClass.procedure = &pageProcedure;
        return Platform::registerWindowClass(windowClass);
    }();
    EXPECT_TRUE(registered);
    return Platform::createWindow(u"ZsTestBrowserPage", u"page", Platform::WindowStyleVisible, 0, 0,
                                  480, 320, nullptr);
}

// A file that cannot be opened gives an empty string, so a search for an expected text then fails
// instead of stopping the test.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

class ControlWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    // The members, the page window among them, are already built when this body runs. Checks here
    // are EXPECT, as the ASSERT macros return from the function and cannot be used in a
    // constructor.
    ControlWindow()
    {
        // An ofstream creates the file but no folders, so the parent has to exist first.
        std::filesystem::create_directories(sandbox.userFile().parent_path());
        // The temporary stream closes at the end of this statement, so the settings are on disk
        // before the control is created below.
        std::ofstream(sandbox.userFile(), std::ios::binary)
            << "[Software\\Quenor\\Zantrel-Sign]\nTraceFile=" << traceFile.string() << "\n";
        coInitialize();
        void* object = nullptr;
        EXPECT_EQ(factory.CreateInstance(nullptr, IID_IOleObject, &object), S_OK);
        oleObject = static_cast<IOleObject*>(object);
        oleObject->SetClientSite(&site);
    }
    // The order matters: the control is closed and lets go of its site while the site, browser and
    // moniker still exist, since members are destroyed after this body. The page window goes after
    // the control's reference, and coUninitialize balances the constructor's call last.
    ~ControlWindow() override
    {
        oleObject->Close(0);
        oleObject->SetClientSite(nullptr);
        oleObject->Release();
        Platform::destroyWindow(page);
        coUninitialize();
    }

    // Hands the parameters over as a browser does with PARAM elements, through the control's
    // IPersistPropertyBag. A failed ASSERT leaves this helper but not the calling test.
    void load(std::map<std::string, std::string> params)
    {
        ZsTest::PropertyBag bag(std::move(params));
        void* persist = nullptr;
        ASSERT_EQ(oleObject->QueryInterface(IID_IPersistPropertyBag, &persist), S_OK);
        EXPECT_EQ(static_cast<IPersistPropertyBag*>(persist)->Load(&bag, nullptr), S_OK);
        static_cast<IPersistPropertyBag*>(persist)->Release();
    }

    // Passes one hand-made message straight to the control, past the input queue. S_OK means that
    // the control took the key, S_FALSE that it is left to the caller. The message carries no
    // Shift state, so a test that needs Shift calls holdShift first.
    HRESULT translate(uint32_t message, uintptr_t key)
    {
        void* active = nullptr;
        EXPECT_EQ(oleObject->QueryInterface(IID_IOleInPlaceActiveObject, &active), S_OK);
        Platform::WindowMessage msg;
        msg.message = message;
        msg.wParam = key;
        const HRESULT result =
            static_cast<IOleInPlaceActiveObject*>(active)->TranslateAccelerator(&msg);
        static_cast<IOleInPlaceActiveObject*>(active)->Release();
        return result;
    }

    // The user presses or lets go of Shift in the control's window; the
    // apartment's loop takes the key, as the browser's loop would.
    void holdShift(bool down)
    {
        void* active = nullptr;
        ASSERT_EQ(oleObject->QueryInterface(IID_IOleInPlaceActiveObject, &active), S_OK);
        Platform::WindowHandle window = nullptr;
        static_cast<IOleInPlaceActiveObject*>(active)->GetWindow(&window);
        static_cast<IOleInPlaceActiveObject*>(active)->Release();
        if (Platform::getFocus() == nullptr) {
            Platform::setFocus(window);
        }
        ASSERT_TRUE(Platform::inputKey(Platform::KeyShift, down));
        Platform::WindowMessage message;
        // Takes messages off the queue until it is empty, so the key's new state can be checked
        // right after the loop.
        while (Platform::peekMessage(message, true)) {
            Platform::dispatchMessage(message);
        }
        // The state is negative while the key is down, so one comparison serves both the press and
        // the release.
        ASSERT_EQ(Platform::getKeyState(Platform::KeyShift) < 0, down);
    }

    // Tab pressed on the control's window as the user presses it, with Shift
    // held when asked; the page's loop hands each key message to the
    // control's TranslateAccelerator first and dispatches only what the
    // control leaves, as the browser does. The control's answer to the Tab.
    HRESULT pressTab(bool shift)
    {
        void* active = nullptr;
        EXPECT_EQ(oleObject->QueryInterface(IID_IOleInPlaceActiveObject, &active), S_OK);
        auto* object = static_cast<IOleInPlaceActiveObject*>(active);
        // The window takes the focus once; taking it again would start the
        // page's focus from its first element.
        if (Platform::getFocus() == nullptr) {
            Platform::WindowHandle window = nullptr;
            object->GetWindow(&window);
            Platform::setFocus(window);
        }
        std::vector<std::pair<uint32_t, bool>> keys = {{Platform::KeyTab, true},
                                                       {Platform::KeyTab, false}};
        // Shift has to enclose the Tab: the queue then gets Shift down, Tab down, Tab up, Shift
        // up.
        if (shift) {
            keys.insert(keys.begin(), {Platform::KeyShift, true});
            keys.push_back({Platform::KeyShift, false});
        }
        for (const auto& [key, down] : keys) {
            EXPECT_TRUE(Platform::inputKey(key, down));
        }
        // Stays E_FAIL if no Tab press comes out of the queue, so a lost key matches neither the
        // S_OK nor the S_FALSE that the callers expect.
        HRESULT tab = E_FAIL;
        Platform::WindowMessage message;
        while (Platform::peekMessage(message, true)) {
            if (message.message == Platform::MessageKeyDown ||
                message.message == Platform::MessageKeyUp) {
                const HRESULT answer = object->TranslateAccelerator(&message);
                // Just the press of Tab decides the result; the answers to its release and to
                // Shift affect only whether those messages are dispatched.
                if (message.message == Platform::MessageKeyDown &&
                    message.wParam == Platform::KeyTab) {
                    tab = answer;
                }
                // A key the control took must not be dispatched as well, or it could act twice.
                if (answer == S_OK) {
                    continue;
                }
            }
            Platform::translateMessage(message);
            Platform::dispatchMessage(message);
        }
        object->Release();
        return tab;
    }

    // The run's dialog, once its first page takes the focus (with
    // severalElements, once the focus can move on from the first element);
    // the page comes from the worker, so the apartment runs until then.
    SecurityApi::HeapObjectPtr<PluginGui> focusedDialog(bool severalElements = false)
    {
        // Asks for IUnknown instead of casting oleObject, because the static casts below step down
        // from the IUnknown base of COleControl. They are not checked at run time, so the object
        // really has to be this control class.
        void* unknown = nullptr;
        oleObject->QueryInterface(IID_IUnknown, &unknown);
        auto* control = static_cast<CExplorerChipcardPluginCtrl*>(
            static_cast<COleControl*>(static_cast<IUnknown*>(unknown)));
        const SecurityApi::HeapObjectPtr<PluginGui> gui = control->getCore()->getDialog();
        static_cast<IUnknown*>(unknown)->Release();
        if (!gui) {
            return gui;
        }
        const auto root = gui->getRoot();
        // The steady clock is not moved by changes of the system time. When the 20 seconds are
        // over the result is null, which the callers' ASSERT_TRUE reports.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            Platform::WindowMessage message;
            while (Platform::peekMessage(message, true)) {
                Platform::dispatchMessage(message);
            }
            {
                // The lock covers just the look at the dialog. Its block ends before the wait, so
                // another thread can take the lock while this one sleeps.
                SecurityApi::MutexLock lock(gui->getGuiLock());
                root->setFocused(true);
                // With severalElements a focus that is already on the last element is not enough:
                // the page may still be incomplete, and a walk from there would prove nothing.
                if (root->deepestFocusElement() != nullptr &&
                    (!severalElements || !gui->isFocusOnLastElement())) {
                    return gui;
                }
            }
            Platform::waitMessage(50);
        }
        return nullptr;
    }

    // Members are built in this order, and it counts: traceFile needs the sandbox's folder, and
    // site takes the addresses of moniker and browser.
    ZsTest::SettingsSandbox sandbox;
    std::filesystem::path traceFile = sandbox.folder() / "trace.txt";
    ZsTest::Moniker moniker{u"http://127.0.0.1:1/bank/page"};
    ZsTest::WebBrowser browser;
    ZsTest::ClientSite site{&moniker, &browser};
    CExplorerChipcardPluginCtrl::CExplorerChipcardPluginCtrlFactory factory;
    // Holds the counted reference from the factory, which the destructor gives back.
    IOleObject* oleObject = nullptr;
    Platform::WindowHandle page = pageWindow();
};

TEST_F(ControlWindow, TheRunStartsWithTheWindowAsInternetExplorerWithoutUserAgent)
{
    load({{"Mode", "sign"}, {"ReturnURL", "result"}});
    // The width of 400 comes back in the client area checked below, so the window has to take its
    // size from this rectangle.
    const Platform::DeviceRect area{0, 0, 400, 300};
    ASSERT_EQ(oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, page, &area), S_OK);
    void* active = nullptr;
    ASSERT_EQ(oleObject->QueryInterface(IID_IOleInPlaceActiveObject, &active), S_OK);
    Platform::WindowHandle window = nullptr;
    EXPECT_EQ(static_cast<IOleInPlaceActiveObject*>(active)->GetWindow(&window), S_OK);
    static_cast<IOleInPlaceActiveObject*>(active)->Release();
    EXPECT_EQ(Platform::getParent(window), page);
    Platform::DeviceRect client;
    ASSERT_TRUE(Platform::getClientRect(window, client));
    EXPECT_EQ(client.right - client.left, 400);

    const std::string trace = readText(traceFile);
    EXPECT_NE(trace.find("Browser type:     Internet Explorer"), std::string::npos) << trace;
    // Proves something only together with the line before, since an empty trace would pass this
    // check too.
    EXPECT_EQ(trace.find("UserAgent:"), std::string::npos);
}

TEST_F(ControlWindow, KeysForwardedToTheFocusWindowWhileTheDialogKeepsThem)
{
    load({{"Mode", "sign"}, {"ReturnURL", "result"}});
    ASSERT_EQ(oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, page, nullptr), S_OK);
    // One key message and the answer expected for it. The kind of message counts as well as the
    // key: Tab is kept as a key press or release, but left to the browser as a character message.
    struct Case {
        uint32_t message;
        uintptr_t key;
        HRESULT result;
    };
    // The dialog's root has not the focus: Tab stays in the dialog.
    for (const Case& c :
         {Case{Platform::MessageKeyDown, Platform::KeyTab, S_OK},
          Case{Platform::MessageKeyUp, Platform::KeyTab, S_OK},
          Case{Platform::MessageKeyDown, Platform::KeyHome, S_OK},
          Case{Platform::MessageKeyDown, Platform::KeyEnd, S_OK},
          Case{Platform::MessageKeyDown, Platform::KeyLeft, S_OK},
          Case{Platform::MessageKeyUp, Platform::KeyDown, S_OK},
          Case{Platform::MessageKeyDown, 33, S_FALSE}, Case{Platform::MessageKeyDown, 34, S_FALSE},
          Case{Platform::MessageKeyDown, 'A', S_FALSE},
          Case{Platform::MessageKeyDown, Platform::KeyReturn, S_FALSE},
          Case{Platform::MessageChar, Platform::KeyTab, S_FALSE}}) {
        EXPECT_EQ(translate(c.message, c.key), c.result) << c.message << " " << c.key;
    }
}

TEST_F(ControlWindow, WithoutParametersTheControlIsInactiveAndAWindowIsStillMade)
{
    ASSERT_EQ(oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, page, nullptr), S_OK);
    EXPECT_NE(readText(traceFile).find("no input parameters, plugin is deactivated"),
              std::string::npos);
    // Passes neither a parent window nor an area this time, so success cannot depend on them once
    // the window exists.
    EXPECT_EQ(oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, nullptr, nullptr),
              S_OK)
        << "a second activation keeps the window";
}

TEST_F(ControlWindow, TabOnTheLastAndShiftTabOnTheFirstElementAreLeftToTheBrowser)
{
    load({{"Mode", "sign"}, {"ReturnURL", "result"}});
    ASSERT_EQ(oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, page, nullptr), S_OK);
    const SecurityApi::HeapObjectPtr<PluginGui> gui = focusedDialog();
    ASSERT_TRUE(gui);
    const auto root = gui->getRoot();
    // Shift+Tab on the first element leaves the dialog backwards.
    ASSERT_TRUE(gui->isFocusOnFirstElement());
    // Shift goes through the real input, because the Tab message made by translate says nothing
    // about it.
    holdShift(true);
    EXPECT_EQ(translate(Platform::MessageKeyDown, Platform::KeyTab), S_FALSE);
    // Home stays in the dialog even where Shift+Tab would leave it.
    EXPECT_EQ(translate(Platform::MessageKeyDown, Platform::KeyHome), S_OK);
    holdShift(false);
    {
        SecurityApi::MutexLock lock(gui->getGuiLock());
        // Tabs go directly to the root, under the dialog's lock, until it no longer takes one. The
        // bound of 10 keeps a focus that runs in a circle from looping forever.
        for (int i = 0; i < 10 && root->handleKey(GuiKeyEvent{GuiKeyCode::Tab, ""}); ++i) {
        }
    }
    ASSERT_TRUE(gui->isFocusOnLastElement());
    EXPECT_EQ(translate(Platform::MessageKeyDown, Platform::KeyTab), S_FALSE);
    EXPECT_EQ(translate(Platform::MessageKeyDown, Platform::KeyHome), S_OK);
}

// The key-file page has more than one element that takes the focus: Tab
// walks them forward and Shift+Tab back, each time kept in the dialog by the
// key forwarding, until the last (the first) element, where the key is left
// to the browser.
TEST_F(ControlWindow, TabAndShiftTabWalkThePageBothWaysThroughTheKeyForwarding)
{
    // Appending works because the fixture's file ends inside its one section, so the new line
    // lands there after TraceFile. It is written before the parameters are loaded.
    std::ofstream(sandbox.userFile(), std::ios::binary | std::ios::app)
        << "RdhDiskPath=" << (sandbox.folder() / "user.key").string() << "\n";
    std::map<std::string, std::string> params =
        NativeServiceTest::bankPage("application/x-quenor-sealkit-ebics-software", "sign");
    params["ReturnURL"] = "result";
    params["TransactionDescription"] = NativeServiceTest::b64("Order 4711");
    params["SecurityMethod"] = "X002/A005";
    params["SigHashValue"] = NativeServiceTest::b64(std::string(32, 'h'));
    params["BankSignature"] = NativeServiceTest::b64("not checked before the key file is open");
    load(params);
    // All of the window is seen, so that the keys reach the page.
    const Platform::DeviceRect area{0, 0, 400, 300};
    ASSERT_EQ(oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, page, &area), S_OK);
    const SecurityApi::HeapObjectPtr<PluginGui> gui = focusedDialog(true);
    ASSERT_TRUE(gui);
    // Gives the bare address of the focused element, read under the lock. The addresses are
    // compared with each other and not dereferenced.
    const auto focused = [&gui] {
        SecurityApi::MutexLock lock(gui->getGuiLock());
        return gui->getRoot()->deepestFocusElement().get();
    };
    ASSERT_TRUE(gui->isFocusOnFirstElement());
    // Without a second element the walk below would run no step and still pass.
    ASSERT_FALSE(gui->isFocusOnLastElement()) << readText(traceFile);

    // Collects the elements in the order of the Tabs, starting with the current one. For elements
    // A, B and C two Tabs give A, B, C; the way back then gives C, B, A, which read in reverse has
    // to be the same list.
    std::vector<const GuiElement*> forward = {focused()};
    // The limit of 10 ends a walk that never reaches the last element; the check after the loop
    // then fails.
    while (!gui->isFocusOnLastElement() && forward.size() < 10) {
        ASSERT_EQ(pressTab(false), S_OK) << "Tab before the last element stays in the dialog";
        // S_OK alone could hide a Tab that was taken without effect, so the focus has to have
        // moved too.
        ASSERT_NE(focused(), forward.back());
        forward.push_back(focused());
    }
    ASSERT_TRUE(gui->isFocusOnLastElement());
    EXPECT_EQ(pressTab(false), S_FALSE);

    std::vector<const GuiElement*> backward = {focused()};
    while (!gui->isFocusOnFirstElement() && backward.size() < 10) {
        ASSERT_EQ(pressTab(true), S_OK) << "Shift+Tab after the first element stays in the dialog";
        ASSERT_NE(focused(), backward.back());
        backward.push_back(focused());
    }
    EXPECT_EQ(std::vector<const GuiElement*>(backward.rbegin(), backward.rend()), forward);
    EXPECT_EQ(pressTab(true), S_FALSE);
}
