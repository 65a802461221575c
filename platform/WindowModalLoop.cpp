// The nested message loop that a modal wait of the window thread runs. It
// keeps no state of its own beyond the call and takes the window table's
// lock only inside the message functions it calls.
#include "platform/WindowModalLoop.h"

#include <optional>

namespace Platform {

bool runModalLoop(WindowHandle window, const std::function<bool()>& finished,
                  const std::function<void()>& afterEach)
{
    std::optional<int32_t> quit;
    bool done = false;
    for (;;) {
        if (finished()) {
            done = true;
            break;
        }
        if (window != nullptr && !isWindow(window)) {
            break;
        }
        waitMessage(WaitInfinite);
        WindowMessage message;
        while (peekMessage(message, true)) {
            if (message.message == MessageQuit) {
                // Handed on to the outer loop once this one is done.
                quit = static_cast<int32_t>(message.wParam);
                continue;
            }
            translateMessage(message);
            dispatchMessage(message);
            if (afterEach) {
                afterEach();
            }
        }
    }
    if (quit) {
        postQuitMessage(*quit);
    }
    return done;
}

} // namespace Platform
