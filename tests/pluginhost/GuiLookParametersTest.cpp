/*
 * Checks how look settings are chosen from an archive's parameters.xml: which keys a getter tries,
 * in which order, and what it returns when a value is missing or cannot be read. Tests write their
 * settings as key and value pairs, and withSettings() turns them into a zip in memory and loads it
 * the way a real archive is loaded. Getters for colours and fonts return an empty optional when
 * nothing applies, while alignment and width fall back to fixed numbers. The tables combine keys
 * so that the result shows which one won.
 */
#include "DrawnDialog/GuiLookParameters.h"

#include "Core/Unzipper.h"
#include "support/ZipMaker.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// Keys and values go into the XML unescaped, so a setting must not contain characters such as "<"
// or "&". The document is zipped under the name parameters.xml.
HeapObjectPtr<GuiParameters> withSettings(const Settings& settings)
{
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><properties>";
    for (const auto& [key, value] : settings) {
        document += "<entry key=\"" + key + "\">" + value + "</entry>";
    }
    document += "</properties>";
    std::vector<ZsTest::ZipEntry> entries;
    entries.emplace_back("parameters.xml", document);
    return GuiParameters::load(makeHeapObject<Unzipper>(ByteArray(ZsTest::makeZip(entries))));
}

constexpr GuiColour Red{255, 0, 0};
constexpr GuiColour Green{0, 255, 0};
constexpr GuiColour Blue{0, 0, 255};

TEST(GuiLookParameters, WithoutAnArchiveEveryGetterGivesItsDefault)
{
    // Default-constructed parameters stand for a dialog without a look archive; the getters must
    // work on them without a check by the caller.
    const GuiParameters none;
    const Optional<ButtonType> sign = ButtonType::Sign;
    EXPECT_FALSE(getErrorTextColour(none));
    EXPECT_FALSE(getButtonTextColour(none, sign, true, true, true));
    EXPECT_FALSE(getInputFieldPlaceholderColour(none, "PIN"));
    EXPECT_FALSE(getButtonFontName(none, sign));
    EXPECT_FALSE(getButtonFontSize(none, sign));
    EXPECT_FALSE(getButtonFontAttributes(none, sign));
    // Alignment is a number: "left" gives 0, "right" gives 2, and 1 is the value for a missing or
    // unreadable setting.
    EXPECT_EQ(getButtonTextAlignment(none, sign), 1);
    EXPECT_EQ(getButtonTextWidth(none, sign), 0);
    EXPECT_FALSE(getInputFieldDarkBorderColour(none, true));
    EXPECT_FALSE(getInputFieldBrightBorderColour(none, false));
    EXPECT_FALSE(getInputFieldBackgroundColour(none, true));
}

TEST(GuiLookParameters, ButtonTextColoursTryTheirKeysInOrder)
{
    // One row holds the settings, the button's state and the colour that must win for a Sign
    // button.
    struct Case {
        Settings settings;
        bool focused;
        bool mouseOver;
        bool disabled;
        Optional<GuiColour> expected;
    };
    // A key that names the button type beats a generic one, even if the generic key fits the state
    // better: row 1 is red although a focused-mouseover key exists. With focus and mouse together
    // the combined key is tried and then the plain one, so row 3 skips FocusedSignButtonTextColour
    // and ends at blue. When disabled, the typed key comes before the generic one, and the enabled
    // colours are used only if the generic key says "none". With neither key giving a colour or
    // that word, the result is empty.
    const Case cases[] = {
        {{{"ButtonTextColour", "#0000FF"}, {"SignButtonTextColour", "#FF0000"}},
         false,
         false,
         false,
         Red},
        {{{"FocusedMouseoverButtonTextColour", "#00FF00"}, {"SignButtonTextColour", "#FF0000"}},
         true,
         true,
         false,
         Red},
        {{{"FocusedMouseoverSignButtonTextColour", "#00FF00"}, {"SignButtonTextColour", "#FF0000"}},
         true,
         true,
         false,
         Green},
        {{{"FocusedSignButtonTextColour", "#00FF00"}, {"ButtonTextColour", "#0000FF"}},
         true,
         true,
         false,
         Blue},
        // Not a colour: the next key is tried.
        {{{"SignButtonTextColour", "red"}, {"ButtonTextColour", "#0000FF"}},
         false,
         false,
         false,
         Blue},
        // A disabled button: its own keys, "none" for the enabled look.
        {{{"DisabledButtonTextColour", "none"}, {"SignButtonTextColour", "#FF0000"}},
         false,
         false,
         true,
         Red},
        {{{"SignButtonTextColour", "#FF0000"}}, false, false, true, std::nullopt},
        {{{"DisabledSignButtonTextColour", "None"}, {"SignButtonTextColour", "#FF0000"}},
         false,
         false,
         true,
         std::nullopt},
        {{{"DisabledSignButtonTextColour", "#00FF00"}, {"DisabledButtonTextColour", "none"}},
         false,
         false,
         true,
         Green},
        {{{"DisabledSignButtonTextColour", "none"}, {"DisabledButtonTextColour", "#0000FF"}},
         false,
         false,
         true,
         Blue},
    };
    // Rows are numbered from 0 in failure messages, as the settings alone would not point to the
    // failing case.
    int row = 0;
    for (const Case& c : cases) {
        const HeapObjectPtr<GuiParameters> parameters = withSettings(c.settings);
        EXPECT_EQ(
            getButtonTextColour(*parameters, ButtonType::Sign, c.focused, c.mouseOver, c.disabled),
            c.expected)
            << "row " << row;
        ++row;
    }
}

TEST(GuiLookParameters, ButtonTextsTakeTheTypedKeyBeforeTheGenericOne)
{
    // A typed key that is present but unreadable does not always hand over to the generic one.
    // "big" gives a font size of 0 and not 20, and " left" with its leading blank gives 1 and not
    // the generic 0. Upper and lower case do not matter for "Right". A width too large for 32 bits
    // is capped at INT32_MAX.
    const HeapObjectPtr<GuiParameters> parameters = withSettings({
        {"ButtonFontName", "Generic"},
        {"CancelButtonFontName", "Arial;Helvetica"},
        {"ButtonFontSize", "20px"},
        {"SignButtonFontSize", "big"},
        {"ButtonFontAttributes", "bold"},
        {"ButtonTextAlignment", "left"},
        {"CancelButtonTextAlignment", " left"},
        {"SignButtonTextAlignment", "Right"},
        {"ButtonTextWidth", "80"},
        {"SignButtonTextWidth", "99999999999"},
    });
    const Optional<ButtonType> cancel = ButtonType::Cancel;
    const Optional<ButtonType> sign = ButtonType::Sign;
    // An empty type stands for a button without a type, which goes straight to the generic keys.
    const Optional<ButtonType> untyped;
    EXPECT_EQ(getButtonFontName(*parameters, cancel), "Arial;Helvetica");
    EXPECT_EQ(getButtonFontName(*parameters, sign), "Generic");
    EXPECT_EQ(getButtonFontSize(*parameters, cancel), 20);
    EXPECT_EQ(getButtonFontSize(*parameters, sign), 0);
    ASSERT_TRUE(getButtonFontAttributes(*parameters, untyped));
    EXPECT_TRUE(getButtonFontAttributes(*parameters, untyped)->bold);
    EXPECT_EQ(getButtonTextAlignment(*parameters, untyped), 0);
    EXPECT_EQ(getButtonTextAlignment(*parameters, cancel), 1);
    EXPECT_EQ(getButtonTextAlignment(*parameters, sign), 2);
    EXPECT_EQ(getButtonTextWidth(*parameters, cancel), 80);
    EXPECT_EQ(getButtonTextWidth(*parameters, sign), INT32_MAX);
}

TEST(GuiLookParameters, InputFieldColoursTryFocusedThenGeneralKeys)
{
    // Dark and bright are the two halves of the border; a row states what each becomes for the
    // given focus.
    struct Case {
        Settings settings;
        bool focused;
        Optional<GuiColour> dark;
        Optional<GuiColour> bright;
        Optional<GuiColour> background;
    };
    // A BorderColour key without "Dark" or "Bright" serves both halves. With focus, the focused
    // keys go first, even the general one: in row 2 the focused border colour beats the dark
    // colour set for the unfocused field. Row 3 has the same settings without focus, so the
    // focused key is ignored, dark is blue and bright stays empty. Row 1 shows that a colour may
    // lack the "#" and use small letters.
    const Case cases[] = {
        {{{"InputFieldBorderColour", "#FF0000"}}, true, Red, Red, std::nullopt},
        {{{"InputFieldBorderColour", "#FF0000"}, {"FocusedInputFieldBorderColour", "00ff00"}},
         true,
         Green,
         Green,
         std::nullopt},
        {{{"InputFieldDarkBorderColour", "#0000FF"}, {"FocusedInputFieldBorderColour", "#00FF00"}},
         true,
         Green,
         Green,
         std::nullopt},
        {{{"InputFieldDarkBorderColour", "#0000FF"}, {"FocusedInputFieldBorderColour", "#00FF00"}},
         false,
         Blue,
         std::nullopt,
         std::nullopt},
        {{{"FocusedInputFieldBrightBorderColour", "#0000FF"},
          {"InputFieldBackgroundColour", "#FF0000"},
          {"FocusedInputFieldBackgroundColour", "#00FF00"}},
         true,
         std::nullopt,
         Blue,
         Green},
        {{{"InputFieldBackgroundColour", "#FF0000"},
          {"FocusedInputFieldBackgroundColour", "#00FF00"}},
         false,
         std::nullopt,
         std::nullopt,
         Red},
    };
    // Printed with each failure to tell the rows apart, counting from 0.
    int row = 0;
    for (const Case& c : cases) {
        const HeapObjectPtr<GuiParameters> parameters = withSettings(c.settings);
        EXPECT_EQ(getInputFieldDarkBorderColour(*parameters, c.focused), c.dark) << row;
        EXPECT_EQ(getInputFieldBrightBorderColour(*parameters, c.focused), c.bright) << row;
        EXPECT_EQ(getInputFieldBackgroundColour(*parameters, c.focused), c.background) << row;
        ++row;
    }
}

TEST(GuiLookParameters, ErrorAndPlaceholderColours)
{
    // The error colour has eight digits and still equals plain red, so the last two do not change
    // the comparison. The placeholder key carries the field's name in the middle: "PIN" finds its
    // own colour, while "TAN" and an empty name fall back to the general key.
    const HeapObjectPtr<GuiParameters> parameters = withSettings({
        {"ErrorTextColour", "#FF000080"},
        {"InputFieldPlaceholderColour", "#0000FF"},
        {"InputFieldPINPlaceholderColour", "#00FF00"},
    });
    EXPECT_EQ(getErrorTextColour(*parameters), Red);
    EXPECT_EQ(getInputFieldPlaceholderColour(*parameters, "PIN"), Green);
    EXPECT_EQ(getInputFieldPlaceholderColour(*parameters, "TAN"), Blue);
    EXPECT_EQ(getInputFieldPlaceholderColour(*parameters, ""), Blue);
}

} // namespace
