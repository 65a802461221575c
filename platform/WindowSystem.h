#pragma once

#include "platform/Gdi.h"
#include "platform/PrintDevice.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The window system, in place of the Windows window functions that the
// plug-in code uses: window classes, windows with title, style, position,
// visibility and stacking order, window procedures, the message queue of
// each thread, and the device contexts that draw a window into the
// process-wide screen raster (GDI calls in platform/Gdi.h). No display is
// involved; the system dialogs come from Platform::SystemDialogs, which is
// told the owner window.
//
// Windows belong to the process, as on Windows, so the table is
// process-wide. Every function may be called from any thread.
namespace Platform {

struct WindowTag;
// Opaque; a destroyed window's handle is never reused, and every function
// checks that a handle names a living window before using it.
using WindowHandle = WindowTag*;

using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam);
// Called for a timer's message: the window (null for a thread timer), the
// timer message, the timer's id and the clock's tick count in milliseconds.
using TimerProcedure = void (*)(WindowHandle window, uint32_t message, uintptr_t timerId,
                                uint32_t tickCount);

// Messages.
inline constexpr uint32_t MessageDestroy = 0x0002;
inline constexpr uint32_t MessageActivate = 0x0006;
inline constexpr uint32_t MessageSetFocus = 0x0007;
inline constexpr uint32_t MessageKillFocus = 0x0008;
inline constexpr uint32_t MessagePaint = 0x000F;
inline constexpr uint32_t MessageClose = 0x0010;
inline constexpr uint32_t MessageQuit = 0x0012;
inline constexpr uint32_t MessageEraseBackground = 0x0014;
inline constexpr uint32_t MessageWindowPosChanged = 0x0047;
inline constexpr uint32_t MessageKeyDown = 0x0100;
inline constexpr uint32_t MessageKeyUp = 0x0101;
inline constexpr uint32_t MessageChar = 0x0102;
inline constexpr uint32_t MessageTimer = 0x0113;
inline constexpr uint32_t MessageMouseMove = 0x0200;
inline constexpr uint32_t MessageLeftButtonDown = 0x0201;
inline constexpr uint32_t MessageLeftButtonUp = 0x0202;
inline constexpr uint32_t MessageMouseWheel = 0x020A;
inline constexpr uint32_t MessageCaptureChanged = 0x0215;
inline constexpr uint32_t MessageMouseLeave = 0x02A3;
inline constexpr uint32_t MessageUser = 0x0400;

// Virtual keys.
inline constexpr uint32_t KeyLeftButton = 0x01;
inline constexpr uint32_t KeyBackspace = 0x08;
inline constexpr uint32_t KeyTab = 0x09;
inline constexpr uint32_t KeyReturn = 0x0D;
inline constexpr uint32_t KeyShift = 0x10;
inline constexpr uint32_t KeyControl = 0x11;
inline constexpr uint32_t KeyAlt = 0x12;
inline constexpr uint32_t KeyEscape = 0x1B;
inline constexpr uint32_t KeySpace = 0x20;
inline constexpr uint32_t KeyEnd = 0x23;
inline constexpr uint32_t KeyHome = 0x24;
inline constexpr uint32_t KeyLeft = 0x25;
inline constexpr uint32_t KeyUp = 0x26;
inline constexpr uint32_t KeyRight = 0x27;
inline constexpr uint32_t KeyDown = 0x28;
inline constexpr uint32_t KeyDelete = 0x2E;
// Carries one UTF-16 unit of a typed text.
inline constexpr uint32_t KeyPacket = 0xE7;

// Key flags in the wParam of mouse messages.
inline constexpr uintptr_t MouseFlagLeftButton = 0x0001;
inline constexpr uintptr_t MouseFlagShift = 0x0004;
inline constexpr uintptr_t MouseFlagControl = 0x0008;
// One notch of the wheel.
inline constexpr int32_t WheelDelta = 120;

// Time-out of a wait that waits until a message comes.
inline constexpr uint32_t WaitInfinite = 0xFFFFFFFFu;
// Shorter timer periods are raised to this one, as on Windows.
inline constexpr uint32_t TimerMinimumPeriod = 10;

// Window styles.
inline constexpr uint32_t WindowStylePopup = 0x80000000u;
inline constexpr uint32_t WindowStyleChild = 0x40000000u;
inline constexpr uint32_t WindowStyleVisible = 0x10000000u;
// "Let the system choose" for position and size.
inline constexpr int32_t WindowUseDefault = static_cast<int32_t>(0x80000000u);

// Show commands.
inline constexpr int32_t ShowHide = 0;
inline constexpr int32_t ShowNormal = 1;
inline constexpr int32_t ShowShow = 5;

// Error numbers given by getLastWindowError.
inline constexpr uint32_t WindowErrorAccessDenied = 5;
inline constexpr uint32_t WindowErrorInvalidParameter = 87;
inline constexpr uint32_t WindowErrorNotSupported = 120;
inline constexpr uint32_t WindowErrorInvalidHandle = 1400;
inline constexpr uint32_t WindowErrorTopLevelChild = 1406;
inline constexpr uint32_t WindowErrorClassNotFound = 1407;
inline constexpr uint32_t WindowErrorClassExists = 1410;

struct WindowClass {
    std::u16string name;
    WindowProcedure procedure = nullptr;
    bool unicode = true;      // registered with the wide-character call
    void* instance = nullptr; // the module the class belongs to
};

struct WindowMessage {
    WindowHandle window = nullptr; // null for thread messages (the quit message)
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// False (error WindowErrorClassExists) when a class of that name exists.
bool registerWindowClass(const WindowClass& windowClass);

// A new hidden window of the class, owned by the calling thread; null
// (error WindowErrorClassNotFound) for an unknown class.
WindowHandle createWindow(std::u16string_view className, std::u16string_view title, uint32_t style,
                          int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent);

// The same with the module instance that getWindowInstance answers (null:
// the class's) and the creation data. A window with WindowStyleChild needs
// a parent (else null, WindowErrorTopLevelChild); its position is in the
// parent's client coordinates, and it is shown only while its parent is.
// WindowStyleVisible shows the window at once.
WindowHandle createWindowEx(std::u16string_view className, std::u16string_view title,
                            uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                            WindowHandle parent, void* instance, void* parameter);
void* getWindowInstance(WindowHandle window);
// The parent of a child window; null for a top-level one (error 0) and for
// no living window (WindowErrorInvalidHandle).
WindowHandle getParent(WindowHandle window);

// Sends MessageDestroy to the window's procedure and then to each of its
// children (each before its own children), then removes them all: their
// handles then fail with WindowErrorInvalidHandle. Focus and capture held
// by one of them are dropped.
bool destroyWindow(WindowHandle window);
bool isWindow(WindowHandle window);

// ShowHide hides, every other command shows. Returns whether the window
// was visible before.
bool showWindow(WindowHandle window, int32_t command);
// Whether the window and every ancestor of it are shown.
bool isWindowVisible(WindowHandle window);
bool isWindowUnicode(WindowHandle window);
std::u16string getWindowText(WindowHandle window);
uint32_t getWindowStyle(WindowHandle window);

// Stacking order: the window brought to the top last is the topmost.
bool bringWindowToTop(WindowHandle window);
WindowHandle getTopWindow();
// Makes the window the foreground window and brings it to the top.
void switchToThisWindow(WindowHandle window, bool altTab);
WindowHandle getForegroundWindow();

// Replaces the window procedure; returns the previous one (null on error).
WindowProcedure setWindowProcedure(WindowHandle window, WindowProcedure procedure);
WindowProcedure getWindowProcedure(WindowHandle window);
// Calls a procedure kept by a subclassing one; a null procedure gets the
// default handling.
intptr_t callWindowProcedure(WindowProcedure procedure, WindowHandle window, uint32_t message,
                             uintptr_t wParam, intptr_t lParam);

// Window properties: named values kept with the window until removed or
// the window goes. setWindowProperty replaces a value of the same name.
bool setWindowProperty(WindowHandle window, std::u16string_view name, void* value);
// Null when the window has no property of that name.
void* getWindowProperty(WindowHandle window, std::u16string_view name);
// Removes the property and returns its value; null when there was none.
void* removeWindowProperty(WindowHandle window, std::u16string_view name);

// Calls the window's procedure at once, on the calling thread.
intptr_t sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues the message for the thread that created the window.
bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues MessageQuit with the exit code for the calling thread.
void postQuitMessage(int32_t exitCode);
// Posts the message to the window once the socket is ready: readable, or
// writable for `writable`; an error or the peer's close count as ready. The
// window's thread finds it as it reads its queue and waits for it as it
// waits for messages, so that no thread of its own waits for the socket.
// It is posted once; watching the socket again replaces the watch, and the
// window's end ends it. False for a handle of no living window.
bool postMessageWhenReady(WindowHandle window, int socket, bool writable, uint32_t message,
                          uintptr_t wParam, intptr_t lParam);
// Ends the socket's watch before it closes; false when it had none.
bool cancelMessageWhenReady(int socket);
// The next message of the calling thread's queue, if any. As on Windows, a
// window with an update region gives MessagePaint and a timer that is due
// gives MessageTimer only when no posted message waits, and both are made
// at the time the queue is read: a killed timer or a validated window gives
// none. Taking a timer's message starts its next period.
bool peekMessage(WindowMessage& message, bool remove);
// Waits until the calling thread's queue gives a message (true) or the
// time-out in milliseconds of the window clock has passed (false).
bool waitMessage(uint32_t timeoutMilliseconds);
// Waits for the next message and removes it; false for MessageQuit.
bool getMessage(WindowMessage& message);
bool translateMessage(const WindowMessage& message);
// Hands the message to its window's procedure; 0 for thread messages. A
// timer message carrying a timer procedure calls that procedure instead,
// and only while the timer is still set.
intptr_t dispatchMessage(const WindowMessage& message);
// The default handling: MessageClose destroys the window, MessagePaint
// validates it, MessageEraseBackground answers 1 (erased); all else is 0.
intptr_t defaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam);

// Sets a timer of the window (its id as given) or, for a null window, a
// thread timer of the calling thread (a new id) that falls due every period
// milliseconds of the window clock. Setting a timer with the window and id
// of a set one restarts it with the new period and procedure. Returns the
// id; 0 (WindowErrorInvalidHandle) for a handle of no living window.
uintptr_t setTimer(WindowHandle window, uintptr_t timerId, uint32_t period,
                   TimerProcedure procedure);
// Removes the timer; false when the window has no timer of that id.
bool killTimer(WindowHandle window, uintptr_t timerId);

// Adds the rectangle (null: the whole window) to the window's update region,
// so that the window's thread is given MessagePaint. The erase flag is kept
// for the callers' sake; nothing here paints a background.
bool invalidateRect(WindowHandle window, const DeviceRect* rect, bool erase);
// Empties the window's update region.
bool validateRect(WindowHandle window);
// The bounds of the update region in window coordinates; false when it is
// empty or the window is not living.
bool getUpdateRect(WindowHandle window, DeviceRect& rect);

// The longest time in milliseconds between the clicks of a double click.
uint32_t getDoubleClickTime();

// The window's place on the screen; a window made with WindowUseDefault
// for its position lies at (0, 0), for its size is 400 x 300.
bool getWindowRect(WindowHandle window, DeviceRect& rect);
bool moveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height);
// The client area: (0, 0) and the window's size.
bool getClientRect(WindowHandle window, DeviceRect& rect);
// Screen to client coordinates of the window and back.
bool screenToClient(WindowHandle window, DevicePoint& point);
bool clientToScreen(WindowHandle window, DevicePoint& point);

// Flags of setWindowPos.
inline constexpr uint32_t WindowPosNoSize = 0x0001;
inline constexpr uint32_t WindowPosNoMove = 0x0002;
inline constexpr uint32_t WindowPosNoZOrder = 0x0004;
inline constexpr uint32_t WindowPosNoActivate = 0x0010;
inline constexpr uint32_t WindowPosShowWindow = 0x0040;
inline constexpr uint32_t WindowPosHideWindow = 0x0080;
// Insert-after values of setWindowPos.
inline const WindowHandle WindowPosTop = nullptr;

// The lParam of MessageWindowPosChanged points to this record.
struct WindowPos {
    WindowHandle window = nullptr;
    WindowHandle insertAfter = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t cx = 0;
    int32_t cy = 0;
    uint32_t flags = 0;
};
// Moves, sizes, shows or hides the window and, unless WindowPosNoZOrder,
// puts it on top of its siblings (only WindowPosTop is known). Then sends
// MessageWindowPosChanged with the new place and size. A window that grows
// or is shown is invalidated whole.
bool setWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t cx,
                  int32_t cy, uint32_t flags);

// What beginPaint reports.
struct PaintInfo {
    DeviceContext* deviceContext = nullptr;
    bool erase = false;
    DeviceRect paintRect; // the update region's bounds; all zero when empty
};
// Takes the window's update region: a device context drawing only inside
// it (and the visible region), MessageEraseBackground sent first when an
// invalidation asked for erasing, and the window validated. Null
// (WindowErrorInvalidHandle) for no living window. endPaint gives the
// context back.
DeviceContext* beginPaint(WindowHandle window, PaintInfo& info);
bool endPaint(WindowHandle window, const PaintInfo& info);

// A device context drawing on the window's part of the screen: device
// (0, 0) is the window's top left corner, and drawing reaches only what
// of the window is visible at the time of the call (it and its ancestors
// shown, inside its ancestors and the screen, not covered by a shown
// top-level window above its own top-level one). getClipBox of it gives
// that visible region: RegionComplex when something covers a part that is
// not a whole side. Null
// (WindowErrorInvalidHandle) for no living window.
DeviceContext* getWindowDeviceContext(WindowHandle window);
// Gives a context taken with getWindowDeviceContext back.
bool releaseWindowDeviceContext(WindowHandle window, DeviceContext* deviceContext);

// The window's pixels on the screen, rows top-down, each 0x00BBGGRR;
// what lies off the screen is black. False for no living window.
bool captureWindow(WindowHandle window, int32_t& width, int32_t& height,
                   std::vector<uint32_t>& pixels);
// The window's pixels as an 8-bit RGB PNG file, written by the font module
// (FontEngineUnavailable when it cannot be loaded).
bool saveWindowScreenshot(WindowHandle window, const std::string& path);

// What GetWindowInfo reports of a window: its style (WindowStyleVisible
// set while it is shown), extended style (always 0 here) and status
// (1 while it is the foreground window).
struct WindowInfo {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    uint32_t status = 0;
};
// False (error WindowErrorInvalidHandle) for a handle of no living window.
bool getWindowInfo(WindowHandle window, WindowInfo& info);

// The system id of the calling thread, the one that owns the windows it
// creates (the same number Thread::getCurrentThreadId gives).
uint32_t currentThreadId();
// The id of the thread that created the window; 0 for no living window.
uint32_t getWindowThreadId(WindowHandle window);
// Calls the visitor with every living window of the thread, oldest first,
// until it returns false. The visitor runs without the table's lock, so it
// may call any window function (and close the window). False when the
// thread has no window.
bool enumThreadWindows(uint32_t threadId, const std::function<bool(WindowHandle)>& visitor);

// Shares (attach true) or stops sharing the input state of thread `from`
// with thread `to`, as AttachThreadInput. False (error
// WindowErrorInvalidParameter) when either id is 0 or both are the same, and
// for a detach of threads that are not attached.
bool attachThreadInput(uint32_t from, uint32_t to, bool attach);
// Whether `from` currently shares the input of `to`.
bool isThreadInputAttached(uint32_t from, uint32_t to);

// Keyboard focus. setFocus sends MessageKillFocus (wParam: the new focus)
// to the window losing it, then MessageSetFocus (wParam: the old one) to
// the one gaining it, and returns the previous focus. A null window takes
// the focus away. getFocus answers the focus only for a thread that owns
// it (or shares its input); others get null.
WindowHandle setFocus(WindowHandle window);
WindowHandle getFocus();

// Mouse capture: while set, every mouse action goes to that window.
// A change sends MessageCaptureChanged (lParam: the new capture) to the
// window losing it.
WindowHandle setCapture(WindowHandle window);
bool releaseCapture();
WindowHandle getCapture();

// Flags of trackMouseEvent.
inline constexpr uint32_t TrackMouseLeave = 0x00000002;
inline constexpr uint32_t TrackMouseCancel = 0x80000000u;
inline constexpr uint32_t HoverDefault = 0xFFFFFFFFu;
struct TrackMouseRequest {
    uint32_t flags = 0;
    WindowHandle window = nullptr;
    uint32_t hoverTime = HoverDefault;
};
// With TrackMouseLeave: posts MessageMouseLeave once the mouse leaves the
// window (at once when it is not over it now); with TrackMouseCancel as
// well, the request is withdrawn. False (WindowErrorInvalidHandle) for no
// living window, (WindowErrorInvalidParameter) for other flags.
bool trackMouseEvent(const TrackMouseRequest& request);

// The state of the key as the calling thread last saw it: the state
// carried by the last input message it took from its queue, not the
// keyboard's state now. Negative while down; bit 0 toggles with each press.
int16_t getKeyState(uint32_t virtualKey);
// The keyboard's state now, as the input calls left it.
int16_t getAsyncKeyState(uint32_t virtualKey);

// Input, as the keyboard and mouse give it. Key messages go to the focus
// window (else the foreground window), mouse messages to the capture
// (else the shown window under the point), each queued for its thread
// with the key state after the action. False (WindowErrorInvalidParameter)
// when no window takes the input: then the action is not posted and keys
// and buttons keep their state, but the mouse still moves (a tracked
// window it left is told).
//
// A key press posts MessageKeyDown and, for a key that types a character
// (letters, digits, space, Backspace, Tab, Return, Escape; Ctrl with a
// letter gives its control character), MessageChar after it. A release
// posts MessageKeyUp.
bool inputKey(uint32_t virtualKey, bool down);
// Each UTF-16 unit of the text (a pair above U+FFFF as its two units) as
// MessageKeyDown of KeyPacket, MessageChar of the unit, MessageKeyUp.
bool inputText(std::u16string_view text);
enum class MouseAction { Move, LeftDown, LeftUp, Wheel };
// The mouse at the screen point: Move posts MessageMouseMove (and
// MessageMouseLeave to a tracked window it left), LeftDown and LeftUp the
// button messages, all with client coordinates; Wheel posts
// MessageMouseWheel with the delta (WheelDelta per notch, positive away
// from the user) and screen coordinates to the focus window.
bool inputMouse(MouseAction action, int32_t screenX, int32_t screenY, int32_t wheelDelta = 0);

// The error number of the calling thread's last failed window or GDI call.
uint32_t getLastWindowError();
void setLastWindowError(uint32_t error);

} // namespace Platform
