#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/ButtonType.h"
#include "Dialog/GuiParameters.h"
#include "Dialog/Optional.h"
#include "PngImage.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The archive's image of that entry name, decoded once and kept; empty when
// there is no archive or no such entry. A failure is kept as the map's error
// text (the first one only), logged, and tried again on the next request.
SecurityApi::HeapObjectPtr<PngImage> getImage(GuiParameters::ImageMap& map,
                                              const std::string& name);

// "Focused", "Mouseover", then "Left", "Middle" or "Right" for part 0, 1 or
// any other, then the button type's name when there is a type, then
// "ButtonPart.png".
std::string buttonPartFileName(const Optional<ButtonType>& type, int32_t part, bool focused,
                               bool mouseOver);

SecurityApi::HeapObjectPtr<PngImage> getButtonPartImage(GuiParameters& parameters,
                                                        const Optional<ButtonType>& type,
                                                        int32_t part, bool focused, bool mouseOver);

} // namespace ZeroradaRudazazUdozar
