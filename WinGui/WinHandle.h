#pragma once

#include "Common/Objects/HeapObject.h"
#include "platform/WindowSystem.h"

#include <string_view>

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

    // The module instance the window was created for.
    void* getInstance() const;
    // Window properties by a UTF-8 name (a narrow window's name is taken as
    // ANSI text, as the narrow calls take it). setProperty is false for a
    // window that is gone; removeProperty answers the value it removed.
    bool setProperty(std::string_view name, void* value) const;
    void* removeProperty(std::string_view name) const;
    // The window procedure replacement; the procedure it replaces is called
    // through getPreviousProcedure and put back on release. Replacing again
    // keeps the first original, so the chain never leads back to itself.
    void setWindowProc(Platform::WindowProcedure procedure);

private:
    std::u16string propertyName(std::string_view name) const;

    bool owns_;
    Platform::WindowHandle window_;
    bool unicode_;
    Platform::WindowProcedure previousProcedure_ = nullptr;
};

} // namespace ZeroradaRudazazUdozar
