#pragma once

#include "Common/Objects/HeapObject.h"
#include "platform/Gdi.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A GDI font of a face, a kind (0 proportional, 1 fixed pitch), a height
// (positive: the cell height, negative: the em height) and a weight (0 for
// the default); deleted with the object.
class Font : public SecurityApi::HeapObject {
public:
    static constexpr int32_t Proportional = 0;
    static constexpr int32_t FixedPitch = 1;

    // The face name is ANSI text; an empty one lets the system choose by
    // pitch and family. SimpleException "Error in CreateFont
    // (errorCode=<n>)" when no font results, also for any other kind.
    Font(const std::string& faceName, int32_t kind, int32_t height, int32_t weight);
    ~Font() override;

    Platform::GdiObject get() const noexcept { return font_; }

private:
    Platform::GdiObject font_;
};

} // namespace ZeroradaRudazazUdozar
