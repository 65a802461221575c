#pragma once

#include "platform/WindowSystem.h"

#include <functional>

namespace Platform {

// A nested message loop of the calling thread, as a system dialog runs its
// own while it is open: the thread's messages, timers and tasks go on being
// handled until finished() holds, checked before each wait and under no lock
// of the window system, or until the window, when one is given, is gone.
// afterEach runs after each message handled. A quit message that comes
// meanwhile is kept for the outer loop and posted again once this loop has
// ended. Whoever makes finished() hold posts a message to the thread to wake
// its wait. True when finished() ended the loop, false when the window went.
bool runModalLoop(WindowHandle window, const std::function<bool()>& finished,
                  const std::function<void()>& afterEach);

} // namespace Platform
