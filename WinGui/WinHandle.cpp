/*
 * Holds a window handle, lets its user replace the window procedure, and undoes that when the
 * object goes.
 */
#include "WinHandle.h"

#include "platform/TextConversion.h"

namespace ZeroradaRudazazUdozar {

WinHandle::WinHandle(Platform::WindowHandle window, bool owns)
    : owns_(owns), window_(window), unicode_(Platform::isWindowUnicode(window))
{
}

WinHandle::~WinHandle()
{
    // The original procedure returns before the window is destroyed, so the messages sent during
    // destruction reach it and not the replacement.
    if (previousProcedure_ != nullptr) {
        Platform::setWindowProcedure(window_, previousProcedure_);
    }
    if (owns_) {
        Platform::destroyWindow(window_);
    }
}

void WinHandle::subclass(Platform::WindowProcedure procedure)
{
    Platform::WindowProcedure previous = Platform::setWindowProcedure(window_, procedure);
    // After subclass(A) and subclass(B), the second call gets A back and ignores it; the
    // destructor still restores the procedure from before A.
    if (previousProcedure_ == nullptr) {
        previousProcedure_ = previous;
    }
}

void* WinHandle::getInstance() const
{
    return Platform::getWindowInstance(window_);
}

// Setting and removing both go through this conversion, so the same name finds the same property.
std::u16string WinHandle::propertyName(std::string_view name) const
{
    return unicode_ ? Platform::utf8ToUtf16(name) : Platform::ansiToUtf16(name);
}

bool WinHandle::setProperty(std::string_view name, void* value) const
{
    return Platform::setWindowProperty(window_, propertyName(name), value);
}

void* WinHandle::removeProperty(std::string_view name) const
{
    return Platform::removeWindowProperty(window_, propertyName(name));
}

void WinHandle::setWindowProc(Platform::WindowProcedure procedure)
{
    subclass(procedure);
}

} // namespace ZeroradaRudazazUdozar
