/*
 * Checks how button pictures are put together from PNG parts in a zip archive. The helpers make
 * one-coloured PNG files in memory, pack them and load them as GuiParameters, from which a
 * composer takes its parts. Since parts differ in size or in their red value, a test can tell from
 * the result which of them was used. The cases cover part names, widths, the fallback between
 * states and types, oversized requests, and the error text for damaged entries.
 */
#include "DrawnDialog/ButtonImageComposer.h"
#include "DrawnDialog/ButtonImages.h"

#include "Core/Unzipper.h"
#include "support/TestPaths.h"
#include "support/ZipMaker.h"

#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// A PNG file of one colour.
std::string png(int32_t width, int32_t height, unsigned char red)
{
    // Every byte starts at 255, so the picture is opaque, and the loop then changes just the red
    // byte of each pixel.
    std::vector<unsigned char> rgba(static_cast<size_t>(width * height * 4), 255);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = red;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer this call only reports the size needed; the second one writes the file, and
    // the string is cut to the length written.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::string file(size, '\0');
    png_image_write_to_memory(&image, file.data(), &size, 0, rgba.data(), 0, nullptr);
    file.resize(size);
    return file;
}

HeapObjectPtr<GuiParameters> parametersOf(const std::vector<ZsTest::ZipEntry>& entries)
{
    return GuiParameters::load(makeHeapObject<Unzipper>(ByteArray(ZsTest::makeZip(entries))));
}

// The middle part is 10 wide and the side parts 4, all 20 high. The left one can be left out,
// while the other two are in every set.
std::vector<ZsTest::ZipEntry> plainParts(bool left)
{
    static const std::string middle = "MiddleButtonPart.png";
    static const std::string right = "RightButtonPart.png";
    static const std::string leftPart = "LeftButtonPart.png";
    std::vector<ZsTest::ZipEntry> entries;
    entries.reserve(3);
    entries.emplace_back(middle, png(10, 20, 1));
    entries.emplace_back(right, png(4, 20, 2));
    if (left) {
        entries.emplace_back(leftPart, png(4, 20, 3));
    }
    return entries;
}

TEST(ButtonImages, PartFileNamesJoinStateTypeAndPart)
{
    EXPECT_EQ(buttonPartFileName(ButtonType::Ok, 1, true, true),
              "FocusedMouseoverMiddleOkButtonPart.png");
    // Without a type and state the name holds only the part: 0 stands for the left one, 1 for the
    // middle, and 7 gives the right one.
    EXPECT_EQ(buttonPartFileName(std::nullopt, 0, false, false), "LeftButtonPart.png");
    EXPECT_EQ(buttonPartFileName(ButtonType::Sign, 7, false, true),
              "MouseoverRightSignButtonPart.png");
}

TEST(ButtonImageComposer, MiddlePartsCoverTheContentBetweenLeftAndRight)
{
    struct Case {
        bool left;
        int32_t contentWidth;
        int32_t width;
        int32_t contentX;
        int32_t composedContentWidth;
    };
    // The middle part is repeated until it covers the content: 25 needs three, so 30, and with
    // both sides 4 + 30 + 4 = 38. Without a left part the content starts at 0 and the width is 34.
    // A width of 0 still gets one middle part, and exactly 10 needs no second.
    const Case cases[] = {
        {true, 25, 38, 4, 30},
        {false, 25, 34, 0, 30},
        {false, 0, 14, 0, 10},
        {true, 10, 18, 4, 10},
    };
    for (const Case& c : cases) {
        auto composer = makeHeapObject<ButtonImageComposer>(parametersOf(plainParts(c.left)));
        const ComposedButtonImage composed =
            composer->compose(ButtonType::Ok, false, false, c.contentWidth);
        ASSERT_TRUE(composed.image) << c.contentWidth;
        EXPECT_EQ(composed.image->getWidth(), c.width) << c.contentWidth;
        EXPECT_EQ(composed.image->getHeight(), 20);
        EXPECT_EQ(composed.contentX, c.contentX);
        EXPECT_EQ(composed.contentY, 0);
        EXPECT_EQ(composed.contentWidth, c.composedContentWidth);
        EXPECT_EQ(composed.contentHeight, 20);
        EXPECT_FALSE(composed.showsFocus);
        // Each picture is made once.
        EXPECT_EQ(composer->compose(ButtonType::Ok, false, false, c.contentWidth).image.get(),
                  composed.image.get());
    }
}

TEST(ButtonImageComposer, AFocusedButtonUnderTheMouseFallsBackToTheMouseOverParts)
{
    // There is no part for both states together. The mouse-over part, red 200, is preferred to the
    // plain one, red 100, and showsFocus is false because the picture chosen has no focus look.
    auto composer = makeHeapObject<ButtonImageComposer>(
        parametersOf({{"MouseoverMiddleButtonPart.png", png(5, 8, 200)},
                      {"MiddleButtonPart.png", png(5, 8, 100)}}));
    const ComposedButtonImage composed = composer->compose(ButtonType::Next, true, true, 5);
    ASSERT_TRUE(composed.image);
    EXPECT_FALSE(composed.showsFocus);
    EXPECT_EQ(composed.image->getPixels().get()[0], 200);
}

TEST(ButtonImageComposer, TypedPartsComeBeforeGenericOnesAndThePlainMiddleIsRequired)
{
    // The part for Ok measures 6 by 9 and the generic ones 5 by 8, so the size tells them apart.
    // Cancel has no part of its own and takes the generic one, also when focused. The maximum size
    // comes from the Ok part.
    auto typed = makeHeapObject<ButtonImageComposer>(
        parametersOf({{"MiddleButtonPart.png", png(5, 8, 100)},
                      {"MiddleOkButtonPart.png", png(6, 9, 50)},
                      {"FocusedMiddleButtonPart.png", png(5, 8, 10)}}));
    EXPECT_EQ(typed->compose(ButtonType::Ok, false, false, 1).image->getWidth(), 6);
    EXPECT_EQ(typed->compose(ButtonType::Cancel, false, false, 1).image->getWidth(), 5);
    const ComposedButtonImage focused = typed->compose(ButtonType::Cancel, true, false, 1);
    EXPECT_TRUE(focused.showsFocus);
    EXPECT_EQ(focused.image->getPixels().get()[0], 10);
    EXPECT_EQ(typed->getMaxSize(1), (std::pair<int32_t, int32_t>{6, 9}));

    // A focused part alone is not enough: without the plain middle part there is no picture in any
    // state asked for here, and the maximum size is 0 by 0.
    auto focusOnly = makeHeapObject<ButtonImageComposer>(
        parametersOf({{"FocusedMiddleButtonPart.png", png(5, 8, 10)}}));
    EXPECT_FALSE(focusOnly->compose(ButtonType::Ok, true, false, 10).image);
    EXPECT_FALSE(focusOnly->hasImages(ButtonType::Ok));
    EXPECT_EQ(focusOnly->getMaxSize(10), (std::pair<int32_t, int32_t>{0, 0}));
}

TEST(ButtonImageComposer, AHugeContentWidthGivesNoPicture)
{
    auto composer = makeHeapObject<ButtonImageComposer>(parametersOf(plainParts(true)));
    // Rounded up to whole middle parts of 10, this width would be 2147483650, already beyond
    // int32_t before the sides are added. The refusal does not spoil the composer for the normal
    // width that follows.
    EXPECT_FALSE(composer->compose(ButtonType::Ok, false, false, INT32_MAX).image);
    EXPECT_TRUE(composer->compose(ButtonType::Ok, false, false, 100).image);
}

TEST(ButtonImages, TheFirstDamagedEntryBecomesTheErrorTextAndIsTriedAgain)
{
    const std::string whole = png(10, 20, 1);
    // The first entry is a valid PNG cut in half, the second is not a PNG at all, so the two fail
    // for different reasons.
    auto parameters = parametersOf(
        {{"MiddleButtonPart.png", whole.substr(0, whole.size() / 2)}, {"Other.png", "no png"}});
    GuiParameters::ImageMap& map = parameters->getImageMap();
    // An entry that is not there gives no image and no error text, which keeps optional parts from
    // being reported as damage.
    EXPECT_FALSE(getImage(map, "Missing.png"));
    EXPECT_FALSE(map.getErrorText());
    EXPECT_FALSE(getImage(map, "MiddleButtonPart.png"));
    const std::string expected = "Plugin parameter 'PluginGui' has invalid content in zip file "
                                 "entry 'MiddleButtonPart.png': Unexpected End of Data";
    ASSERT_TRUE(map.getErrorText());
    EXPECT_EQ(*map.getErrorText(), expected);
    // The second damaged entry gives no image either, but the text keeps naming the first one
    // found, even after that one is asked for again.
    EXPECT_FALSE(getImage(map, "Other.png"));
    EXPECT_FALSE(getImage(map, "MiddleButtonPart.png"));
    EXPECT_EQ(*map.getErrorText(), expected);
    EXPECT_FALSE(getImage(GuiParameters().getImageMap(), "MiddleButtonPart.png"));
}

} // namespace
