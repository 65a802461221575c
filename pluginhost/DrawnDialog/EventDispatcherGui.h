#pragma once

#include "Common/Exceptions/BaseException.h"
#include "Common/Media/Logger.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "GuiDrawer.h"
#include "GuiKeyEvent.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// What the window layer asks of the drawn dialog it drives: every call is
// made on the window thread. The dialog object the dispatcher is given
// implements it besides its own interface.
class EventDispatcherGui {
public:
    virtual ~EventDispatcherGui() = default;

    virtual void resize(int32_t width, int32_t height) = 0;
    virtual void paint(int32_t x, int32_t y, int32_t width, int32_t height, GuiDrawer& drawer) = 0;
    // Read without the dialog's lock.
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;

    virtual void onMousePressed(int32_t x, int32_t y, int32_t clickCount) = 0;
    virtual void onMouseReleased(int32_t x, int32_t y, int32_t clickCount) = 0;
    virtual void onMouseEntered(int32_t x, int32_t y) = 0;
    virtual void onMouseMoved(int32_t x, int32_t y) = 0;
    virtual void onMouseLeft(int32_t x, int32_t y) = 0;
    // Negative deltas go towards the start of a text or list.
    virtual void onMouseWheel(int32_t x, int32_t y, int32_t delta) = 0;
    virtual void onFocusGained() = 0;
    virtual void onFocusLost() = 0;
    virtual void onKey(const GuiKeyEvent& event) = 0;
    // Input that arrived while the window could not be seen whole.
    virtual void onHiddenPress() = 0;
    // After every message and every timer firing.
    virtual void afterEvent() = 0;
    virtual void handleException(const SecurityApi::BaseException& exception) = 0;
    // Null while the dialog has none.
    virtual SecurityApi::HeapObjectPtr<SecurityApi::Logger> getDispatcherLogger() const = 0;
};

} // namespace ZeroradaRudazazUdozar
