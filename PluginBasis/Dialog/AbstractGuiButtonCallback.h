#pragma once

#include "Common/Objects/HeapObject.h"

#include <cstddef>
#include <memory>
#include <typeinfo>

namespace ZeroradaRudazazUdozar {

// A step of a run: what a button click or an explicit hand-over continues
// with. It names one member function of a mode object, which it holds only
// weakly, so a step that arrives after the mode object has gone does
// nothing. Not counted: whoever holds a step owns it (GuiButtonCallbackPtr)
// and hands copies to others through clone().
class AbstractGuiButtonCallback {
public:
    AbstractGuiButtonCallback() = default;
    AbstractGuiButtonCallback(const AbstractGuiButtonCallback&) = delete;
    AbstractGuiButtonCallback& operator=(const AbstractGuiButtonCallback&) = delete;

    // True when this step calls the member function whose pointer is
    // `memberFunction` (`memberFunctionSize` bytes, of a class of
    // `targetType`) on `target`, which must be alive.
    virtual bool matches(const SecurityApi::HeapObject* target, const std::type_info& targetType,
                         const void* memberFunction, size_t memberFunctionSize) const = 0;
    // True when both steps call the same member function of the same live
    // object: asks `other` whether it matches this step.
    virtual bool equals(const AbstractGuiButtonCallback& other) const = 0;
    // The class of the object that the step is bound to.
    virtual const std::type_info& targetType() const = 0;

    virtual ~AbstractGuiButtonCallback() = default;

    // Runs the step; nothing once the object has gone.
    virtual void invoke() = 0;
    // The bound object while it lives, else null.
    virtual SecurityApi::HeapObject* target() const = 0;
    // An independent copy bound to the same object and member function.
    virtual std::unique_ptr<AbstractGuiButtonCallback> clone() const = 0;
};

} // namespace ZeroradaRudazazUdozar
