/*
 * Returns the key code itself where code and character coincide, such as 0x41 for 'A', and 0 for
 * every other key.
 */
#include "platform/KeyboardMapping.h"

#include "platform/WindowSystem.h"

namespace Platform {

uint32_t mapVirtualKeyToChar(uint32_t virtualKey)
{
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')) {
        return virtualKey;
    }
    switch (virtualKey) {
    case KeyBackspace:
    case KeyTab:
    case KeyReturn:
    case KeyEscape:
    case KeySpace:
        return virtualKey;
    default:
        return 0;
    }
}

} // namespace Platform
