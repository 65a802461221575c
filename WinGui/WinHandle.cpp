#include "WinHandle.h"

namespace ZeroradaRudazazUdozar {

WinHandle::WinHandle(Platform::WindowHandle window, bool owns)
    : owns_(owns), window_(window), unicode_(Platform::isWindowUnicode(window))
{
}

WinHandle::~WinHandle()
{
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
    if (previousProcedure_ == nullptr) {
        previousProcedure_ = previous;
    }
}

} // namespace ZeroradaRudazazUdozar
