#pragma once

#include "platform/GdiText.h"

#include <cstdint>
#include <string_view>

// The ANSI forms of the text calls: the text is in the ANSI code page
// (Windows-1252), one character a byte, and is drawn and measured as its
// UTF-16 form is.
namespace Platform {

bool getTextExtentPoint32A(DeviceContext* deviceContext, std::string_view text, DeviceSize& size);
bool textOutA(DeviceContext* deviceContext, int32_t x, int32_t y, std::string_view text);

} // namespace Platform
