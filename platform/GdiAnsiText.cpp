/*
 * Converts each ANSI text to UTF-16 and hands it to the UTF-16 call, whose result it returns
 * unchanged, failure included.
 */
#include "platform/GdiAnsiText.h"

#include "platform/TextConversion.h"

namespace Platform {

bool getTextExtentPoint32A(DeviceContext* deviceContext, std::string_view text, DeviceSize& size)
{
    return getTextExtentPoint32(deviceContext, ansiToUtf16(text), size);
}

bool textOutA(DeviceContext* deviceContext, int32_t x, int32_t y, std::string_view text)
{
    return textOut(deviceContext, x, y, ansiToUtf16(text));
}

} // namespace Platform
