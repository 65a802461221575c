#pragma once

#include "Common/Objects/HeapObject.h"

#include <cstdint>
#include <memory>

namespace ZeroradaRudazazUdozar {

// A mode's handler of status values (dialog events of the medium layer),
// bound weakly like a step: once the mode object has gone it does nothing.
// Owned by its holder, copied with clone().
class AbstractStatusCallback {
public:
    AbstractStatusCallback() = default;
    AbstractStatusCallback(const AbstractStatusCallback&) = delete;
    AbstractStatusCallback& operator=(const AbstractStatusCallback&) = delete;

    virtual ~AbstractStatusCallback() = default;
    virtual void invoke(int32_t status) = 0;
    virtual std::unique_ptr<AbstractStatusCallback> clone() const = 0;
    // The bound object while it lives, else null.
    virtual SecurityApi::HeapObject* target() const = 0;
};

} // namespace ZeroradaRudazazUdozar
