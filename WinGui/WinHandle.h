#pragma once

#include "Common/Objects/HeapObject.h"
#include "platform/WindowSystem.h"

namespace ZeroradaRudazazUdozar {

// A counted window handle. An owning handle destroys its window when it is
// released; a window procedure its user replaced is put back first.
class WinHandle : public SecurityApi::HeapObject {
public:
    WinHandle(Platform::WindowHandle window, bool owns);
    ~WinHandle() override;

    Platform::WindowHandle get() const noexcept { return window_; }
    bool owns() const noexcept { return owns_; }
    // True when the window is a wide-character window.
    bool isUnicode() const noexcept { return unicode_; }

    // Replaces the window procedure, keeping the one before for the release.
    void subclass(Platform::WindowProcedure procedure);
    Platform::WindowProcedure getPreviousProcedure() const noexcept { return previousProcedure_; }

private:
    bool owns_;
    Platform::WindowHandle window_;
    bool unicode_;
    Platform::WindowProcedure previousProcedure_ = nullptr;
};

} // namespace ZeroradaRudazazUdozar
