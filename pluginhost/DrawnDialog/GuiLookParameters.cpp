/*
 * Finds the colours, fonts, alignment and widths of buttons and input fields in the dialog's
 * settings. Key names are put together from the state, the type or the field name, and are tried
 * from the most specific to the most general. An empty result means that no key gave a usable
 * value, and the choice is left to the caller.
 */
#include "GuiLookParameters.h"

#include "Core/Tools.h"
#include "GuiCoreData.h"

#include <initializer_list>

namespace ZeroradaRudazazUdozar {

namespace {

// Without a settings object each key counts as absent.
Optional<std::string> setting(const GuiParameters& parameters, const std::string& key)
{
    const SecurityApi::HeapObjectPtr<Properties>& settings = parameters.getSettings();
    return settings ? settings->get(key) : std::nullopt;
}

// The first key that is present ends the search, whatever its value holds; a value the caller
// cannot use does not lead on to the next key.
Optional<std::string> firstSetting(const GuiParameters& parameters,
                                   std::initializer_list<std::string> keys)
{
    for (const std::string& key : keys) {
        if (Optional<std::string> value = setting(parameters, key)) {
            return value;
        }
    }
    return std::nullopt;
}

// Unlike firstSetting(), a value that does not parse as a colour is passed over, so a more general
// key can still supply one.
Optional<GuiColour> firstColour(const GuiParameters& parameters,
                                std::initializer_list<std::string> keys)
{
    for (const std::string& key : keys) {
        const Optional<std::string> value = setting(parameters, key);
        if (value) {
            if (const Optional<GuiColour> colour = parseColour(*value)) {
                return colour;
            }
        }
    }
    return std::nullopt;
}

// Empty without a type, which turns a type-specific key into the general one.
std::string typeName(const Optional<ButtonType>& type)
{
    return type ? std::string(buttonTypeName(*type)) : std::string();
}

// The order is fixed: a focused button under the mouse gives "FocusedMouseover", and neither state
// gives an empty prefix.
std::string lookPrefix(bool focused, bool mouseOver)
{
    return std::string(focused ? "Focused" : "") + (mouseOver ? "Mouseover" : "");
}

} // namespace

Optional<GuiColour> getErrorTextColour(const GuiParameters& parameters)
{
    return firstColour(parameters, {"ErrorTextColour"});
}

// A disabled button takes its colour from the "Disabled" keys alone, unless one of them says
// "none"; then it is coloured like an enabled button.
Optional<GuiColour> getButtonTextColour(const GuiParameters& parameters,
                                        const Optional<ButtonType>& type, bool focused,
                                        bool mouseOver, bool disabled)
{
    const std::string t = typeName(type);
    if (disabled) {
        bool likeEnabled = false;
        for (const std::string& key :
             {"Disabled" + t + "ButtonTextColour", std::string("DisabledButtonTextColour")}) {
            const Optional<std::string> value = setting(parameters, key);
            if (!value) {
                continue;
            }
            if (const Optional<GuiColour> colour = parseColour(*value)) {
                return colour;
            }
            // The loop goes on after "none", so a colour under the general key still wins over a
            // "none" under the type's key.
            likeEnabled = likeEnabled || *value == "none";
        }
        if (!likeEnabled) {
            return std::nullopt;
        }
    }
    const std::string s = lookPrefix(focused, mouseOver);
    // The type counts for more than the state. For a focused button whose type name is T the order
    // is FocusedTButtonTextColour, TButtonTextColour, FocusedButtonTextColour, ButtonTextColour.
    // With both states on, only the combined prefix is tried, not each state by itself.
    return firstColour(parameters, {s + t + "ButtonTextColour", t + "ButtonTextColour",
                                    s + "ButtonTextColour", "ButtonTextColour"});
}

Optional<GuiColour> getInputFieldPlaceholderColour(const GuiParameters& parameters,
                                                   const std::string& fieldName)
{
    return firstColour(parameters, {"InputField" + fieldName + "PlaceholderColour",
                                    "InputFieldPlaceholderColour"});
}

Optional<std::string> getButtonFontName(const GuiParameters& parameters,
                                        const Optional<ButtonType>& type)
{
    return firstSetting(parameters, {typeName(type) + "ButtonFontName", "ButtonFontName"});
}

// Empty only if neither key is set; a value that is present always goes through leadingNumber().
Optional<int32_t> getButtonFontSize(const GuiParameters& parameters,
                                    const Optional<ButtonType>& type)
{
    const Optional<std::string> value =
        firstSetting(parameters, {typeName(type) + "ButtonFontSize", "ButtonFontSize"});
    if (!value) {
        return std::nullopt;
    }
    return leadingNumber(*value);
}

Optional<FontAttributes> getButtonFontAttributes(const GuiParameters& parameters,
                                                 const Optional<ButtonType>& type)
{
    const Optional<std::string> value =
        firstSetting(parameters, {typeName(type) + "ButtonFontAttributes", "ButtonFontAttributes"});
    if (!value) {
        return std::nullopt;
    }
    return parseFontAttributes(*value);
}

// Case does not matter: "left" gives 0 and "Right" gives 2. A missing or unknown value gives 1.
int32_t getButtonTextAlignment(const GuiParameters& parameters, const Optional<ButtonType>& type)
{
    const Optional<std::string> value =
        firstSetting(parameters, {typeName(type) + "ButtonTextAlignment", "ButtonTextAlignment"});
    if (!value) {
        return 1;
    }
    const std::string upper = Tools::toUpper(*value);
    if (upper == "LEFT") {
        return 0;
    }
    return upper == "RIGHT" ? 2 : 1;
}

// 0 stands for no setting, so callers get a plain number and not an Optional.
int32_t getButtonTextWidth(const GuiParameters& parameters, const Optional<ButtonType>& type)
{
    const Optional<std::string> value =
        firstSetting(parameters, {typeName(type) + "ButtonTextWidth", "ButtonTextWidth"});
    return value ? leadingNumber(*value) : 0;
}

// Here the focus counts for more than the side: a focused field takes
// FocusedInputFieldBorderColour before InputFieldDarkBorderColour. Without focus the prefix is
// empty and the last two keys repeat the first two.
Optional<GuiColour> getInputFieldDarkBorderColour(const GuiParameters& parameters, bool focused)
{
    const std::string f = focused ? "Focused" : "";
    return firstColour(parameters, {f + "InputFieldDarkBorderColour", f + "InputFieldBorderColour",
                                    "InputFieldDarkBorderColour", "InputFieldBorderColour"});
}

Optional<GuiColour> getInputFieldBrightBorderColour(const GuiParameters& parameters, bool focused)
{
    const std::string f = focused ? "Focused" : "";
    return firstColour(parameters,
                       {f + "InputFieldBrightBorderColour", f + "InputFieldBorderColour",
                        "InputFieldBrightBorderColour", "InputFieldBorderColour"});
}

// A focused field without a colour of its own falls back to the unfocused one.
Optional<GuiColour> getInputFieldBackgroundColour(const GuiParameters& parameters, bool focused)
{
    const std::string f = focused ? "Focused" : "";
    return firstColour(parameters,
                       {f + "InputFieldBackgroundColour", "InputFieldBackgroundColour"});
}

} // namespace ZeroradaRudazazUdozar
