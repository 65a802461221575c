#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Objects/HeapObjectWeakPtr.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

class GuiCoreData;
class GuiElement;

using GuiElementRef = SecurityApi::HeapObjectWeakPtr<GuiElement>;

// What a child of the element tree asks of its parent.
class GuiElementParent {
public:
    virtual ~GuiElementParent() = default;

    // The area (in this element's coordinates) needs a repaint.
    virtual void invalidate(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void setMouseCapture(const GuiElementRef& child, bool take) = 0;
    virtual void requestDefault(const GuiElementRef& child, bool on) = 0;
    virtual void setDefaultChild(const GuiElementRef& child, bool on) = 0;
    virtual void requestFocus(const GuiElementRef& child, bool on) = 0;
    virtual void setFocusChild(const GuiElementRef& child, bool on) = 0;
    virtual void removeChild(const GuiElementRef& child) = 0;
    virtual void addChild(const SecurityApi::HeapObjectPtr<GuiElement>& child) = 0;
    virtual const SecurityApi::HeapObjectPtr<GuiCoreData>& getCoreData() const = 0;
    virtual bool isHidden() const = 0;
    virtual bool isDisabled() const = 0;
    // Whether a child other than the given one holds the mouse capture.
    virtual bool isCapturedByOther(const GuiElement* child) const = 0;
};

} // namespace ZeroradaRudazazUdozar
