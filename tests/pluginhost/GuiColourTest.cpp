/*
 * Checks how colour texts and font settings become the values a GuiCoreData hands out. The tests
 * put name and value pairs into an InputParameters object through coreData(), build the core data
 * from it and read the results back. Several cases cover input that is missing, malformed or too
 * poor in contrast, where defaults have to take over. Parsing, colour distance and the plain
 * colour map are also tested directly.
 */
#include "DrawnDialog/GuiColour.h"
#include "DrawnDialog/GuiColourMap.h"
#include "DrawnDialog/GuiCoreData.h"

#include "Core/InputParameters.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

HeapObjectPtr<GuiCoreData> coreData(const std::map<std::string, std::string>& values)
{
    auto parameters = makeHeapObject<InputParameters>();
    for (const auto& [name, value] : values) {
        parameters->set(name, value);
    }
    return makeHeapObject<GuiCoreData>(parameters);
}

constexpr GuiColour White{255, 255, 255};
constexpr GuiColour Black{0, 0, 0};
constexpr GuiColour Navy{0, 0, 128};
constexpr GuiColour LightBlue{166, 201, 255};

TEST(GuiColour, ColourTextsAreSixHexadecimalDigits)
{
    struct Case {
        std::string text;
        Optional<GuiColour> colour;
    };
    // One leading # is optional, six hexadecimal digits of either case must follow, and whatever
    // comes after them is ignored, so #FFFFFF12 is still white. Five digits, a second # or a
    // leading blank give no colour.
    const Case cases[] = {
        {"#FFFFFF", White},         {"ffffff", White},
        {"#FFFFFF12", White},       {"#0a0B80", GuiColour{10, 11, 128}},
        {"#FFFFF", std::nullopt},   {"#FFFFFG", std::nullopt},
        {"##FFFFFF", std::nullopt}, {" FFFFFF", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseColour(c.text), c.colour) << c.text;
    }
}

TEST(GuiColour, TheDistanceIsEuclidean)
{
    EXPECT_DOUBLE_EQ(colourDistance(GuiColour{0, 0, 0}, GuiColour{3, 4, 0}), 5.0);
    // Each channel differs by 15, so the distance is the root of 3 * 225, about 25.98.
    EXPECT_NEAR(colourDistance(White, GuiColour{240, 240, 240}), 25.98, 0.01);
    // A COLORREF holds red in its lowest byte: 166, 201, 255 are A6, C9, FF and read backwards in
    // the number.
    EXPECT_EQ(GuiColour(LightBlue).toColourRef(), 0xFFC9A6u);
}

TEST(GuiColourMap, AbsentIdsAreBlackInTheCoreData)
{
    const HeapObjectPtr<GuiCoreData> data = coreData({});
    EXPECT_EQ(data->getColour(GuiColourId::SelectionBackground), LightBlue);
    EXPECT_EQ(data->getColour(GuiColourId::Disabled), (GuiColour{112, 112, 112}));
    EXPECT_EQ(data->getColour(14), Black);
    EXPECT_EQ(data->getColour(0), Black);
    // The map itself reports an unset id as empty, even between or beside set ones; turning that
    // into black is left to the core data.
    GuiColourMap map;
    map.set(3, White);
    EXPECT_FALSE(map.get(2));
    EXPECT_EQ(map.get(3), White);
    EXPECT_FALSE(map.get(4));
}

TEST(GuiCoreData, TheFirstColourPairNeedsContrastUnlessThePlugInIsHidden)
{
    // The two colours are only about 26 apart. The default pair replaces both of them together, so
    // a given background is not mixed with a default text.
    const std::map<std::string, std::string> close = {{"BackgroundColour1", "#FFFFFF"},
                                                      {"TextColour1", "#F0F0F0"}};
    const HeapObjectPtr<GuiCoreData> kept = coreData(close);
    EXPECT_EQ(kept->getColour(GuiColourId::Background), (GuiColour{218, 218, 218}));
    EXPECT_EQ(kept->getColour(GuiColourId::Text), Black);

    std::map<std::string, std::string> hidden = close;
    hidden["ModeFlags"] = "HidePluginInInfoMode";
    const HeapObjectPtr<GuiCoreData> set = coreData(hidden);
    EXPECT_EQ(set->getColour(GuiColourId::Background), White);
    EXPECT_EQ(set->getColour(GuiColourId::Text), (GuiColour{240, 240, 240}));

    const HeapObjectPtr<GuiCoreData> contrast =
        coreData({{"BackgroundColour1", "ffffff"}, {"TextColour1", "#000080"}});
    EXPECT_EQ(contrast->getColour(GuiColourId::Background), White);
    EXPECT_EQ(contrast->getColour(GuiColourId::Text), Navy);
}

TEST(GuiCoreData, TheSecondPairInvertsTheSelectionWhenItComesCloser)
{
    const HeapObjectPtr<GuiCoreData> plain =
        coreData({{"BackgroundColour2", "#FFFFFF"}, {"TextColour2", "#000000"}});
    EXPECT_EQ(plain->getColour(GuiColourId::SelectionBackground), LightBlue);
    EXPECT_EQ(plain->getColour(GuiColourId::SelectionText), Black);

    // Navy lies about 290 from the light blue selection, black about 365. With navy text the
    // selection therefore swaps the field's own two colours instead of using light blue.
    const HeapObjectPtr<GuiCoreData> navy =
        coreData({{"BackgroundColour2", "#FFFFFF"}, {"TextColour2", "#000080"}});
    EXPECT_EQ(navy->getColour(GuiColourId::SelectionBackground), Navy);
    EXPECT_EQ(navy->getColour(GuiColourId::SelectionText), White);
    EXPECT_EQ(navy->getColour(GuiColourId::FieldBackground), White);
    EXPECT_EQ(navy->getColour(GuiColourId::FieldText), Navy);

    // Too alike, even when the plug-in is hidden.
    const HeapObjectPtr<GuiCoreData> close = coreData({{"BackgroundColour2", "#FFFFFF"},
                                                       {"TextColour2", "#F0F0F0"},
                                                       {"ModeFlags", "HidePluginInInfoMode"}});
    EXPECT_EQ(close->getColour(GuiColourId::FieldText), Black);
}

TEST(GuiCoreData, TheFontSizeIsReadLikeAtoiAndAtLeastTwelve)
{
    struct Case {
        std::map<std::string, std::string> values;
        int32_t size;
    };
    // The minimum applies to any value that is given, so "big" reads as 0 and ends at 12, not at
    // the default of 16. Digits count up to the first other character, and a number too large is
    // held at INT32_MAX. The ignore flag brings back the default although a size is present.
    const Case cases[] = {
        {{}, 16},
        {{{"FontSize", "9"}}, 12},
        {{{"FontSize", "20px"}}, 20},
        {{{"FontSize", "big"}}, 12},
        {{{"FontSize", "99999999999999"}}, INT32_MAX},
        {{{"FontSize", "30"}, {"ModeFlags", "IgnoreGuiParameters"}}, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coreData(c.values)->getFontSize(), c.size);
    }
    // The font name is kept whole, semicolon included, while the attribute list is split and
    // tolerates a blank after its comma.
    const HeapObjectPtr<GuiCoreData> fonts = coreData(
        {{"GuiFontName", "A;B"}, {"GuiFixedFontName", "C"}, {"GuiFontAttributes", "bold, Medium"}});
    EXPECT_EQ(fonts->getFontName(), "A;B");
    EXPECT_EQ(fonts->getFixedFontName(), "C");
    EXPECT_EQ(fonts->getFontAttributes(), (FontAttributes{true, false, true}));
    // Core data without a parameter object must still work and give the defaults.
    const HeapObjectPtr<GuiCoreData> none = makeHeapObject<GuiCoreData>(nullptr);
    EXPECT_EQ(none->getFontSize(), 16);
    EXPECT_EQ(none->getColour(GuiColourId::Background), (GuiColour{218, 218, 218}));
}

} // namespace
