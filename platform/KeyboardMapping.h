#pragma once

#include <cstdint>

namespace Platform {

// MapVirtualKey with MAPVK_VK_TO_CHAR: the unshifted character of a virtual
// key (letters upper case), 0 for a key without one.
uint32_t mapVirtualKeyToChar(uint32_t virtualKey);

} // namespace Platform
