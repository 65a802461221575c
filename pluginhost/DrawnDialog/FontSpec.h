#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/FontAttributes.h"
#include "DrawingContext.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A font request: one face name or several separated by ";", a kind
// (0 proportional, 1 fixed pitch), a height in pixels (positive: the cell
// height) and attributes.
struct FontSpec {
    std::string faceNames;
    int32_t kind = 0;
    int32_t height = 0;
    FontAttributes attributes;
};

// 700 bold, else 600 semibold, else 500 medium, else 0 (the default).
int32_t fontWeight(const FontAttributes& attributes);

// Selects the first face of the list that the system has under exactly
// that name (a font is made and selected for each in turn); when none is,
// a font without face name of the same kind, height and attributes, so
// that the system chooses by pitch and family.
void selectFontList(DrawingContext& context, const FontSpec& spec);

} // namespace ZeroradaRudazazUdozar
