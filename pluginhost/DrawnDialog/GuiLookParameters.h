#pragma once

#include "Dialog/ButtonType.h"
#include "Dialog/FontAttributes.h"
#include "Dialog/GuiParameters.h"
#include "Dialog/Optional.h"
#include "GuiColour.h"

#include <cstdint>
#include <string>

// The looks that "parameters.xml" of the "PluginGui" archive gives buttons,
// the input field and error texts. Each getter tries its keys in turn; the
// first present one (for colours: the first that is a colour text) wins.
// Without an archive every getter gives its result for absent keys. A
// button's keys hold its type's name (none for a button without a type)
// and, for its look, "Focused" and then "Mouseover".
namespace ZeroradaRudazazUdozar {

Optional<GuiColour> getErrorTextColour(const GuiParameters& parameters);
// A disabled button's own keys may say "none": it then takes the colours
// of an enabled one. Without a colour the button draws its default.
Optional<GuiColour> getButtonTextColour(const GuiParameters& parameters,
                                        const Optional<ButtonType>& type, bool focused,
                                        bool mouseOver, bool disabled);
Optional<GuiColour> getInputFieldPlaceholderColour(const GuiParameters& parameters,
                                                   const std::string& fieldName);
// A face list, used unchanged.
Optional<std::string> getButtonFontName(const GuiParameters& parameters,
                                        const Optional<ButtonType>& type);
// Read like atoi: a text without digits gives 0.
Optional<int32_t> getButtonFontSize(const GuiParameters& parameters,
                                    const Optional<ButtonType>& type);
Optional<FontAttributes> getButtonFontAttributes(const GuiParameters& parameters,
                                                 const Optional<ButtonType>& type);
// 0 left ("LEFT" in any letter case), 2 right ("RIGHT"), otherwise and
// without a key 1, centred.
int32_t getButtonTextAlignment(const GuiParameters& parameters, const Optional<ButtonType>& type);
// The least width of a button's text area in pixels, read like atoi; 0
// without a key.
int32_t getButtonTextWidth(const GuiParameters& parameters, const Optional<ButtonType>& type);
Optional<GuiColour> getInputFieldDarkBorderColour(const GuiParameters& parameters, bool focused);
Optional<GuiColour> getInputFieldBrightBorderColour(const GuiParameters& parameters, bool focused);
Optional<GuiColour> getInputFieldBackgroundColour(const GuiParameters& parameters, bool focused);

} // namespace ZeroradaRudazazUdozar
