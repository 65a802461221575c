#pragma once

#include "Common/Objects/HeapObject.h"
#include "platform/Gdi.h"

namespace ZeroradaRudazazUdozar {

// A GDI region, made empty to receive a copy of a clip region; deleted
// with the object.
class Region : public SecurityApi::HeapObject {
public:
    // SimpleException "Error in CreateRectRgn (errorCode=<n>)" when GDI
    // makes no region.
    Region();
    ~Region() override;

    Platform::GdiObject get() const noexcept { return region_; }

private:
    Platform::GdiObject region_;
};

} // namespace ZeroradaRudazazUdozar
